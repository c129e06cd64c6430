#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "unit/sdk/overlays/PollFixture.h"

namespace otvtest {
namespace {

using otv::OTVHeadToHeadPollOverlayView;
using otv::OTVOverlayDataHotspotPollState;
using otv::OTVOverlayState;
using platform::net::HttpMethod;
using platform::ui::Rect;
using Reply = platform::net::FakeHttpClient::Reply;

class PollVotingTest : public PollFixture {
 protected:
  /// An expanded poll whose reveals have ended.
  std::shared_ptr<OTVHeadToHeadPollOverlayView> expandedPoll(const otv::OTVOverlay& overlay = pollRecord()) {
    auto view = startPoll(overlay);
    expand(view);
    return view;
  }

  /// "METHOD url" of every request sent so far.
  std::vector<std::string> requests() {
    std::vector<std::string> sent;
    for (const auto& request : env.http().requests()) {
      sent.push_back(std::string(request.method == HttpMethod::post ? "POST " : "GET ") + request.url);
    }
    return sent;
  }

  static std::optional<std::string> shown(const std::shared_ptr<otv::OTVHeadToHeadPollOverlayOptionView>& option) {
    return option->voteResultLabel()->text();
  }
  static bool errorShown(const OTVHeadToHeadPollOverlayView& view) {
    return !view.errorMessageLabel()->isHidden() && !view.errorReloadResultsButton()->isHidden();
  }
};

TEST_F(PollVotingTest, AVoteRevealsTheResultsAndTheAnswerSetsThePercentages) {
  auto view = expandedPoll();
  env.http().script(voteUrl("ch1"), Reply::status(200, answer({2, 1})));
  const Rect option1 = view->option1()->frame();
  const Rect option2 = view->option2()->frame();
  const Rect badge = view->optionsOrBackground()->frame();
  ASSERT_TRUE(platform::ui::sendTap(*container, view->option1()->convert(view->option1()->voteButton()->center(),
                                                                          container.get())));
  EXPECT_TRUE(view->isVoted());
  EXPECT_TRUE(view->isChoosedOption1());
  EXPECT_EQ(requests(), std::vector<std::string>{"POST " + voteUrl("ch1")});
  // The chosen option widens to three quarters, the badge shrinks to its centre.
  loop->advance(1.0);
  EXPECT_TRUE(rectNear(view->option1()->presentation().frame, Rect(0, option1.minY(), 225, option1.height())));
  EXPECT_TRUE(rectNear(view->option2()->presentation().frame, Rect(225, option2.minY(), 75, option2.height())));
  EXPECT_TRUE(rectNear(view->optionsOrBackground()->presentation().frame, Rect(badge.midX(), badge.midY(), 0, 0)));
  EXPECT_EQ(view->optionsOrBackground()->presentation().alpha, 0.0);
  EXPECT_EQ(view->option1()->voteCheckImageView()->alpha(), 1.0);
  EXPECT_EQ(view->option2()->voteCheckImageView()->alpha(), 0.0);

  loop->runPending();
  EXPECT_EQ(shown(view->option1()), "66%");
  EXPECT_EQ(shown(view->option2()), "34%");
  EXPECT_EQ(view->option1()->voteResultLabel()->textColor(), *pollStyling().titleColor);
  EXPECT_EQ(view->option2()->voteResultLabel()->textColor(), platform::ui::Color::white());
  EXPECT_FALSE(errorShown(*view));
  EXPECT_TRUE(log.contains("successfully voted."));
}

TEST_F(PollVotingTest, OneVotePerViewer) {
  auto view = expandedPoll();
  env.http().script(voteUrl("ch2"), Reply::hold());
  view->option2()->voteTouched();
  view->option2()->voteTouched();
  view->option1()->voteTouched();
  EXPECT_FALSE(view->isChoosedOption1());
  EXPECT_EQ(requests(), std::vector<std::string>{"POST " + voteUrl("ch2")});
  EXPECT_TRUE(env.http().completeHeld(voteUrl("ch2"), Reply::status(200, answer({1, 1}))));
  loop->runPending();
  view->option1()->voteTouched();
  EXPECT_EQ(requests().size(), 1u);
  // Equal shares: neither side is the most rated.
  EXPECT_EQ(shown(view->option1()), "50%");
  EXPECT_EQ(view->option1()->borderView()->borderColor(), platform::ui::Color::gray());
  EXPECT_EQ(view->option2()->borderView()->borderColor(), platform::ui::Color::gray());
}

TEST_F(PollVotingTest, AFailedVoteShowsTheErrorLineAndReloadSendsItAgain) {
  auto view = expandedPoll();
  env.http().script(voteUrl("ch2"), {Reply::status(500), Reply::status(200, answer({0, 0}))});
  view->option2()->voteTouched();
  loop->runPending();
  EXPECT_TRUE(errorShown(*view));
  EXPECT_FALSE(shown(view->option2()));
  EXPECT_TRUE(view->isVoted());
  EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                          [](const std::string& line) { return line.find("NotFound") != std::string::npos; }),
            1);

  platform::ui::sendTap(*container, view->convert(view->errorReloadResultsButton()->center(), container.get()));
  EXPECT_EQ(requests(), (std::vector<std::string>{"POST " + voteUrl("ch2"), "POST " + voteUrl("ch2")}));
  // The results were revealed once; a tap while the request is under way does nothing.
  view->errorReloadResultsButtonTapped();
  EXPECT_EQ(requests().size(), 2u);
  loop->runPending();
  EXPECT_FALSE(errorShown(*view));
  EXPECT_EQ(shown(view->option1()), "0%");
  EXPECT_EQ(shown(view->option2()), "100%");
  EXPECT_EQ(view->option2()->borderView()->borderColor(), pollStyling().buttonsBorderColor);
}

TEST_F(PollVotingTest, AnAnswerWithoutTwoChoicesIsReloadedFromThePoll) {
  auto view = expandedPoll();
  const std::string pollUrl = std::string(kApiBase) + "/polls/poll1";
  env.http().script(voteUrl("ch1"), Reply::status(200, answer({4, 1, 2})));
  env.http().script(pollUrl, {Reply::status(200, answer({1})), Reply::status(200, answer({1, 2}))});
  view->option1()->voteTouched();
  loop->runPending();
  EXPECT_TRUE(errorShown(*view));
  EXPECT_FALSE(log.contains("successfully voted."));

  view->errorReloadResultsButtonTapped();
  loop->runPending();
  EXPECT_TRUE(errorShown(*view));
  view->errorReloadResultsButtonTapped();
  loop->runPending();
  EXPECT_EQ(requests(), (std::vector<std::string>{"POST " + voteUrl("ch1"), "GET " + pollUrl, "GET " + pollUrl}));
  EXPECT_FALSE(errorShown(*view));
  EXPECT_EQ(shown(view->option1()), "33%");
  EXPECT_EQ(shown(view->option2()), "67%");
}

TEST_F(PollVotingTest, APendingVoteKeepsTheViewUntilItSettlesAndChangesNothingThen) {
  std::weak_ptr<OTVHeadToHeadPollOverlayView> watch;
  std::weak_ptr<otv::OTVHeadToHeadPollOverlayOptionView> option;
  {
    auto view = expandedPoll();
    env.http().script(voteUrl("ch1"), Reply::hold());
    view->option1()->voteTouched();
    loop->advance(3.0);
    watch = view;
    option = view->option1();
    view->removeFromSuperview();
  }
  EXPECT_FALSE(watch.expired());
  EXPECT_TRUE(env.http().completeHeld(voteUrl("ch1"), Reply::status(200, answer({3, 1}))));
  loop->runPending();
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(option.expired());
  EXPECT_FALSE(log.contains("successfully voted."));
}

TEST_F(PollVotingTest, AClosedPollStillTakesTheAnswer) {
  auto view = expandedPoll();
  env.http().script(voteUrl("ch1"), Reply::hold());
  view->option1()->voteTouched();
  platform::ui::sendTap(*container, view->convert(view->closeButton()->center(), container.get()));
  EXPECT_EQ(view->getState(), OTVOverlayState::unknown);
  EXPECT_TRUE(env.http().completeHeld(voteUrl("ch1"), Reply::status(200, answer({3, 1}))));
  loop->runPending();
  EXPECT_EQ(shown(view->option1()), "75%");
}

TEST_F(PollVotingTest, AVoteWithoutIdsSendsNothing) {
  otv::OTVOverlay overlay = pollRecord();
  overlay.poll->choices->pop_back();
  auto view = expandedPoll(overlay);
  const Rect option2 = view->option2()->frame();
  view->option2()->voteTouched();
  EXPECT_FALSE(view->isChoosedOption1());
  EXPECT_FALSE(view->isVoted());
  EXPECT_TRUE(requests().empty());
  loop->advance(1.0);
  EXPECT_EQ(view->option2()->presentation().frame, option2);
  EXPECT_EQ(view->optionsOrBackground()->presentation().alpha, 1.0);

  overlay.poll.reset();
  auto noPoll = expandedPoll(overlay);
  EXPECT_FALSE(noPoll->sendVote(*noPoll->option1()));
  EXPECT_TRUE(requests().empty());
}

TEST_F(PollVotingTest, TheBadgeZoomsInAsTheRevealsEnd) {
  auto view = startPoll();
  view->voteButtonTapped();
  EXPECT_EQ(view->state(), OTVOverlayDataHotspotPollState::expanded);
  const Rect badge = view->optionsOrBackground()->frame();
  EXPECT_TRUE(rectNear(badge, Rect(137.5, 131.8625, 25, 25)));
  loop->advance(2.0);
  EXPECT_TRUE(rectNear(view->optionsOrBackground()->presentation().frame, Rect(146.875, 141.2375, 6.25, 6.25)));
  EXPECT_DOUBLE_EQ(view->optionsOrBackground()->presentation().alpha, 0.1);
  loop->advance(1.0);
  EXPECT_TRUE(rectNear(view->optionsOrBackground()->presentation().frame, badge));
  EXPECT_EQ(view->optionsOrLabel()->presentation().alpha, 1.0);

  // A second tap on the vote button changes nothing.
  const auto first = view->option1();
  view->voteButtonTapped();
  EXPECT_EQ(view->option1(), first);
  EXPECT_EQ(view->option1()->imageView()->presentation().alpha, 1.0);
}

TEST_F(PollVotingTest, WithoutADefaultHotspotExpandingRevealsNothing) {
  otv::OTVOverlay overlay = pollRecord();
  overlay.data->hotspotIndex = 4;
  auto view = startPoll(overlay);
  view->voteButtonTapped();
  EXPECT_EQ(view->state(), OTVOverlayDataHotspotPollState::expanded);
  EXPECT_FALSE(view->option1());
}

TEST_F(PollVotingTest, SponsorTapsHandWebLinksToTheDelegate) {
  struct Case {
    std::optional<std::string> primary;
    std::vector<std::string> reports;
    bool logged;
  };
  const std::vector<Case> cases = {
      {"https://sponsor.test/a?b=1", {"open https://sponsor.test/a?b=1 idle"}, false},
      {"HTTP://sponsor.test/", {"open HTTP://sponsor.test/ idle"}, false},
      {"javascript:alert(1)", {}, true},
      {"file:///etc/passwd", {}, true},
      {std::nullopt, {}, false},
  };
  for (const Case& c : cases) {
    auto styling = pollStyling();
    styling.primarySponsorUrl = c.primary;
    auto view = startPoll(pollRecord(styling));
    reports->clear();
    log.clear();
    view->primarySponsorTapped();
    EXPECT_EQ(*reports, c.reports) << c.primary.value_or("none");
    EXPECT_EQ(log.contains("OTVHeadToHeadPollOverlayView: sponsor link is not a web address"), c.logged);
  }
  auto view = startPoll();
  reports->clear();
  platform::ui::sendTap(*container, view->convert(view->secondarySponsorButton()->center(), container.get()));
  EXPECT_EQ(*reports, std::vector<std::string>{"open https://sponsor.test/secondary idle"});
  view->setDelegate({});
  view->secondarySponsorTapped();
  EXPECT_EQ(reports->size(), 1u);
}

}  // namespace
}  // namespace otvtest
