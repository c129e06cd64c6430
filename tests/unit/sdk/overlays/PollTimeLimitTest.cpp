/*
 * Checks the head-to-head poll's countdown. startCountdown builds a poll whose styling turns on
 * the first two sections and sets a time limit in seconds, and the fixture's tick moves the view
 * along its timeline. The tests read the label, the recorded start and last tick times, and the
 * overlay state. They show that the first resting tick only starts the countdown, each later
 * second comes off the time left, and reaching zero ends the poll for good. Other cases cover the
 * phrase's format, disabled limits, a vote freezing the countdown, expanding, the enter animation
 * and a scheduled record.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "unit/sdk/overlays/PollFixture.h"

namespace otvtest {
namespace {

using otv::OTVHeadToHeadPollOverlayView;
using otv::OTVOverlayState;
using platform::ui::Rect;
using Reply = platform::net::FakeHttpClient::Reply;

class PollTimeLimitTest : public PollFixture {
 protected:
  // Passes the properties through so a test can give the hotspot an enter animation or a click
  // behaviour.
  std::shared_ptr<OTVHeadToHeadPollOverlayView> startCountdown(std::int64_t seconds,
                                                               const HotspotProperties& properties = {}) {
    return startPoll(pollRecord(pollStyling({true, true, seconds}), properties));
  }
  // Dereferences the label's optional text, so it is only used on views whose countdown label
  // already holds a phrase.
  static std::string label(const OTVHeadToHeadPollOverlayView& view) { return *view.timelimitLabel()->text(); }
};

TEST_F(PollTimeLimitTest, NinetySecondsCountDownOnTheTimelineAndEndThePoll) {
  auto view = startCountdown(90);
  EXPECT_EQ(label(*view), "Poll ends in 1:30");
  // The first resting tick, at 5, records the start but no last tick and takes nothing off: 90
  // seconds still read 1:30.
  tick(view, 5, 5);
  EXPECT_EQ(view->timelimitStarted(), 5.0);
  EXPECT_EQ(view->timelimitLast(), -1.0);
  EXPECT_EQ(view->getSecondsToEnd(), 90);
  EXPECT_EQ(label(*view), "Poll ends in 1:30");
  // One second after the start at 5 leaves 89 seconds, shown as 1:29.
  tick(view, 6, 6);
  EXPECT_EQ(view->timelimitLast(), 6.0);
  EXPECT_EQ(label(*view), "Poll ends in 1:29");
  // Tick 94 is 89 seconds after the start, so one second is left and the poll still rests.
  tick(view, 7, 94);
  EXPECT_EQ(label(*view), "Poll ends in 0:01");
  EXPECT_EQ(view->getState(), OTVOverlayState::idle);
  // At 95 all 90 seconds are gone: the label reads 0:00, the state falls back to unknown and the
  // view exits.
  tick(view, 95, 95);
  EXPECT_EQ(label(*view), "Poll ends in 0:00");
  EXPECT_EQ(view->getState(), OTVOverlayState::unknown);
  EXPECT_TRUE(log.contains("OTVOverlayView: onExit"));
  // Once the poll has ended, later ticks are ignored, so the last tick stays at 95.
  tick(view, 96, 100);
  EXPECT_EQ(label(*view), "Poll ends in 0:00");
  EXPECT_EQ(view->timelimitLast(), 95.0);
}

TEST_F(PollTimeLimitTest, OneSecondEndsAtTheTickAfterTheStart) {
  // Started at the tick at 1, the single second is gone at the tick at 2.
  auto view = startCountdown(1);
  tick(view, 1, 1);
  EXPECT_EQ(view->getState(), OTVOverlayState::idle);
  EXPECT_EQ(label(*view), "Poll ends in 0:01");
  tick(view, 2, 2);
  EXPECT_EQ(label(*view), "Poll ends in 0:00");
  EXPECT_EQ(view->getState(), OTVOverlayState::unknown);
}

// Minutes are not folded into hours, so 3600 seconds read 60:00, and seconds always take two
// digits, as 605 reads 10:05.
TEST_F(PollTimeLimitTest, ThePhraseShowsMinutesAndTwoDigitSeconds) {
  struct Case {
    std::int64_t seconds;
    std::string phrase;
  };
  const std::vector<Case> cases = {{90, "1:30"}, {9, "0:09"},    {59, "0:59"},    {60, "1:00"},
                                   {605, "10:05"}, {3599, "59:59"}, {3600, "60:00"}};
  for (const Case& c : cases) {
    auto view = startCountdown(c.seconds);
    EXPECT_EQ(view->getTimelapsePhrase(), "Poll ends in " + c.phrase) << c.seconds;
  }
}

TEST_F(PollTimeLimitTest, NoEnabledLimitMeansNoCountdown) {
  // Enabling the limit with 0 seconds still counts as no limit.
  auto styling = pollStyling({true, true, 0});
  styling.timelimitEnable = true;
  auto view = startPoll(pollRecord(styling));
  tick(view, 1, 10);
  EXPECT_EQ(view->timelimitStarted(), -1.0);
  EXPECT_TRUE(view->timelimitLabel()->isHidden());
  EXPECT_EQ(view->timelimitLabel()->frame().height(), 0.0);
  EXPECT_EQ(view->getState(), OTVOverlayState::idle);

  // Without poll styling the ticks change nothing and no time is left.
  auto bare = startPoll(pollRecord(std::nullopt));
  tick(bare, 1, 3);
  EXPECT_EQ(bare->getSecondsToEnd(), 0);
  EXPECT_EQ(bare->getState(), OTVOverlayState::idle);
}

// Started at 1 and voted at 30, 29 seconds are off and 61 remain; the held reply keeps the vote
// open, and ticks up to 200 leave 1:01 standing.
TEST_F(PollTimeLimitTest, AVoteStopsTheCountdownForGood) {
  auto view = startCountdown(90);
  tick(view, 1, 30);
  expand(view);
  env.http().script(voteUrl("ch2"), Reply::hold());
  view->optionDidVote(*view->option2());
  tick(view, 31, 200);
  EXPECT_EQ(label(*view), "Poll ends in 1:01");
  EXPECT_EQ(view->getState(), OTVOverlayState::idle);
  // The band with its label now lies below the view's bottom, clipped away.
  EXPECT_GE(view->timelimitLabel()->frame().minY(), view->bounds().height() - 1e-9);
  EXPECT_TRUE(view->clipsToBounds());
}

TEST_F(PollTimeLimitTest, ExpandingRebuildsTheLabelWithTheTimeLeft) {
  // Started at 1, ticks up to 11 take 10 seconds off 90, leaving 1:20; the same label object
  // survives the rebuild and sits as the middle third of the view's width along its bottom, 17.5
  // high.
  auto view = startCountdown(90);
  const auto labelView = view->timelimitLabel();
  tick(view, 1, 11);
  expand(view);
  EXPECT_EQ(view->timelimitLabel(), labelView);
  EXPECT_EQ(label(*view), "Poll ends in 1:20");
  EXPECT_TRUE(rectNear(labelView->frame(), Rect(100, view->bounds().height() - 17.5, 100, 17.5)));
}

TEST_F(PollTimeLimitTest, OnlyRestingTicksCountButEverySecondSinceTheStartIsTakenOff) {
  // Entering takes one second (a fade): ticks during it do not start the countdown.
  auto view = startCountdown(10, HotspotProperties{.enter = "fade_in"});
  // A tick at 0, while the fade still runs, leaves the start unset.
  view->timeChanged(0);
  EXPECT_EQ(view->timelimitStarted(), -1.0);
  tick(view, 1, 1);
  EXPECT_EQ(view->timelimitStarted(), 1.0);

  // A tap whose click behaviour is none brings the view back to rest: the countdown goes on.
  auto tapped = startCountdown(10, HotspotProperties{.click = "none"});
  tick(tapped, 1, 2);
  platform::ui::sendTap(*container, tapped->convert(tapped->mainBackgroundView()->center(), container.get()));
  EXPECT_EQ(tapped->getState(), OTVOverlayState::idle);
  // Started at 1, the ticks at 2, 3 and 4 take three seconds off 10 whether or not the tap came
  // between them, leaving 0:07.
  tick(tapped, 3, 4);
  EXPECT_EQ(label(*tapped), "Poll ends in 0:07");
}

TEST_F(PollTimeLimitTest, ARecordWithAStartTimeAppearsWhenTheTimelineReachesIt) {
  // The record goes live at 3 for 1 second and again every 2, yet the poll's 5-second limit
  // decides when it ends.
  otv::OTVOverlay overlay = scheduled(pollRecord(pollStyling({true, true, 5})),
                                      Schedule{.goLiveAt = true, .start = 3, .stayLiveFor = true, .duration = 1,
                                               .goLiveEvery = true, .goLiveEveryValue = 2});
  auto view = startPoll(overlay);
  EXPECT_EQ(view->getState(), OTVOverlayState::unknown);
  EXPECT_TRUE(view->subviews().empty());
  tick(view, 1, 2);
  EXPECT_EQ(view->getState(), OTVOverlayState::unknown);
  // The start comes before the countdown's steps: the same tick starts the countdown.
  tick(view, 3, 3);
  EXPECT_EQ(view->getState(), OTVOverlayState::idle);
  EXPECT_EQ(view->timelimitStarted(), 3.0);
  // The record's duration does not end a poll, its time limit does; it does not come back.
  tick(view, 4, 7);
  EXPECT_EQ(view->getState(), OTVOverlayState::idle);
  // Started at 3, the 5 seconds run out at 8.
  tick(view, 8, 8);
  EXPECT_EQ(view->getState(), OTVOverlayState::unknown);
  tick(view, 9, 30);
  EXPECT_EQ(view->getState(), OTVOverlayState::unknown);
}

}  // namespace
}  // namespace otvtest
