/*
 * Tests OTVHeadToHeadPollVote, which sends the viewer's vote and later reloads through a
 * networking service and hands each answer, as percentages or an error, to a handler.
 * FakePollService writes each poll request to a shared transcript and keeps its resolver in a
 * queue until the test settles it, oldest first. The recorder handler writes each answer to the
 * same transcript, so one list shows requests and answers in the order they happened. run turns a
 * script step into a call or a settlement, draining the run loop after each settlement so the
 * handler has run before the next step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Services/API/OTVNetworkingServiceError.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollVote.h"
#include "support/TestEnvironment.h"
#include "unit/sdk/overlays/PollFixture.h"

namespace otvtest {
namespace {

using otv::OTVHeadToHeadPollPercentages;
using otv::OTVHeadToHeadPollVote;
using otv::OTVPoll;
using Strings = std::vector<std::string>;
template <class T>
using Promise = platform::runtime::Promise<T>;

// The REST service as the vote sees it: each poll request is written to the transcript and waits
// until the test settles it, oldest first.
class FakePollService final : public otv::OTVNetworkingServiceProtocol {
 public:
  // The transcript is not owned; the fixture's vector outlives the service.
  explicit FakePollService(Strings* transcript) : transcript_(transcript) {}

  Promise<OTVPoll> fetchPollDetails(const std::string& pollID) override { return open("fetchPollDetails " + pollID); }
  Promise<OTVPoll> pollVote(const std::string& pollID, const std::string& choiceID) override {
    return open("pollVote " + pollID + " " + choiceID);
  }

  /// Settles the oldest open request with `poll`, or with `NotFound` when none is given.
  void settle(const std::optional<OTVPoll>& poll) {
    // In a void function ASSERT_FALSE returns early on failure, so settling with nothing open
    // records a fatal failure that the caller checks for.
    ASSERT_FALSE(open_.empty());
    if (poll) {
      open_.front().fulfil(*poll);
    } else {
      // NotFound is the failure whose message the table counts in the log.
      open_.front().reject(otv::toError(otv::OTVNetworkingServiceError::NotFound));
    }
    open_.pop_front();
  }
  /// Fails every request still open: a promise never settled would keep its steps for good.
  void failOpenRequests() {
    while (!open_.empty()) settle(std::nullopt);
  }

  // Not requests of a poll.
  Promise<otv::OTVChannel> fetchChannelDetails(const std::string&) override { return unexpected<otv::OTVChannel>(); }
  Promise<std::shared_ptr<otv::OTVStream>> fetchStreamDetails(const std::string&, const std::string&) override {
    return unexpected<std::shared_ptr<otv::OTVStream>>();
  }
  Promise<std::vector<otv::OTVQueuePoint>> fetchStreamQueuePoints(const std::string&, const std::string&) override {
    return unexpected<std::vector<otv::OTVQueuePoint>>();
  }
  Promise<std::vector<otv::OTVEvent>> fetchStreamEvents(const std::string&, const std::string&) override {
    return unexpected<std::vector<otv::OTVEvent>>();
  }
  Promise<otv::OTVChannelConfiguration> fetchChannelConfiguration(const std::string&) override {
    return unexpected<otv::OTVChannelConfiguration>();
  }

 private:
  // The request is written before its promise exists, so the transcript shows it at the moment the
  // vote sends it.
  Promise<OTVPoll> open(const std::string& request) {
    transcript_->push_back(request);
    auto [promise, resolver] = Promise<OTVPoll>::pending();
    open_.push_back(resolver);
    return promise;
  }
  template <class T>
  static Promise<T> unexpected() {
    ADD_FAILURE() << "a vote sent a request that is not a poll's";
    return Promise<T>::error(otv::toError(otv::OTVNetworkingServiceError::BadRequest));
  }

  Strings* transcript_;
  // A deque, so settle takes from the front while open appends at the back.
  std::deque<platform::runtime::Resolver<OTVPoll>> open_;
};

/// A poll as the server answers it, with these totals.
OTVPoll answered(const std::vector<std::int64_t>& totals) {
  // Only the id and the totals are set, one choice per total, so an answer with any number of
  // choices can be given.
  OTVPoll poll;
  poll.id = "poll1";
  poll.choices = std::vector<otv::OTVPollChoice>();
  for (std::int64_t total : totals) {
    otv::OTVPollChoice choice;
    choice.totalVotes = total;
    poll.choices->push_back(choice);
  }
  return poll;
}

/// An answer as one line: "<vote|reload> <p1>/<p2>", or "<vote|reload> error".
std::string describe(const OTVHeadToHeadPollVote::Answer& answer) {
  const std::string kind = answer.isVote ? "vote " : "reload ";
  // An answer without percentages is an error.
  if (!answer.percentages) return kind + "error";
  return kind + std::to_string(answer.percentages->option1) + "/" + std::to_string(answer.percentages->option2);
}

class PollVoteTest : public testing::Test {
 protected:
  TestEnvironment env;
  std::shared_ptr<platform::runtime::ManualRunLoop> loop = env.sharedLoop();
  platform::runtime::LogCapture log;
  Strings transcript;
  std::shared_ptr<FakePollService> service = std::make_shared<FakePollService>(&transcript);

  OTVHeadToHeadPollVote::AnswerHandler recorder() {
    // The lambda captures this, so each handler writes into this fixture's transcript.
    return [this](const OTVHeadToHeadPollVote::Answer& answer) { transcript.push_back(describe(answer)); };
  }

  /// Runs one step of a script: "vote 1" or "vote 2" (a vote for that side), "reload", "answer"
  /// followed by the totals the server answers with, or "fail". A vote or reload that sends
  /// nothing is written to the transcript as "refused <step>".
  void run(OTVHeadToHeadPollVote& vote, const std::string& step) {
    std::istringstream words(step);
    std::string verb;
    words >> verb;
    if (verb == "vote" || verb == "reload") {
      // Stays 0 when no number follows, as for reload, which does not read the side.
      int side = 0;
      words >> side;
      const bool sent = verb == "vote" ? vote.send(side == 1, recorder()) : vote.reload(recorder());
      if (!sent) transcript.push_back("refused " + step);
      return;
    }
    if (verb == "answer") {
      std::vector<std::int64_t> totals;
      // Reads totals until the words run out; a bare "answer" gives a poll with no choices.
      for (std::int64_t total = 0; words >> total;) totals.push_back(total);
      service->settle(answered(totals));
    } else {
      ASSERT_EQ(verb, "fail");
      service->settle(std::nullopt);
    }
    // Draining the run loop lets the vote handle the answer and call the recorder before the next
    // step.
    loop->runPending();
  }
};

// What the viewer's taps send and what each answer gives the poll to show.
TEST_F(PollVoteTest, VotesAndReloadsByTheTable) {
  // restPoll comes from the fixture; singleChoice keeps only its first choice, so side 2 has
  // nothing to send, and withoutId has no poll id.
  OTVPoll singleChoice = restPoll();
  singleChoice.choices->pop_back();
  OTVPoll withoutId = restPoll();
  withoutId.id.reset();
  struct Row {
    const char* name;
    std::optional<OTVPoll> poll;
    Strings script;
    Strings transcript;
    bool voted;
    bool option1;
    bool pending;
    std::size_t errorLines;
  };
  // Side 1's share is floored and side 2 gets the rest, so 2 and 1 votes make 66/34. A reload
  // after a failed vote sends the vote again, while after an answer without two choices it reads
  // the poll with fetchPollDetails. Only NotFound failures add an error line, not wrong choice
  // counts. pending is true where a vote is still open when the script stops.
  const std::vector<Row> rows = {
      {"an answer gives the percentages", restPoll(), {"vote 1", "answer 2 1"},
       {"pollVote poll1 ch1", "vote 66/34"}, true, true, false, 0},
      {"one vote per viewer, on either side", restPoll(), {"vote 2", "vote 2", "vote 1", "answer 1 1", "vote 1"},
       {"pollVote poll1 ch2", "refused vote 2", "refused vote 1", "vote 50/50", "refused vote 1"}, true, false, false,
       0},
      {"a failed vote shows the error and is sent again", restPoll(), {"vote 2", "fail", "reload", "answer 0 0"},
       {"pollVote poll1 ch2", "vote error", "pollVote poll1 ch2", "vote 0/100"}, true, false, false, 1},
      {"an answer without two choices is read again from the poll", restPoll(),
       {"vote 1", "answer 4 1 2", "reload", "answer 1", "reload", "answer 1 2"},
       {"pollVote poll1 ch1", "vote error", "fetchPollDetails poll1", "reload error", "fetchPollDetails poll1",
        "reload 33/67"},
       true, true, false, 0},
      {"a failed re-read can be tried again", restPoll(), {"vote 1", "answer", "reload", "fail", "reload", "answer 1 1"},
       {"pollVote poll1 ch1", "vote error", "fetchPollDetails poll1", "reload error", "fetchPollDetails poll1",
        "reload 50/50"},
       true, true, false, 1},
      {"no reload before a vote or while a request is under way", restPoll(),
       {"reload", "vote 1", "reload", "fail", "reload", "reload"},
       {"refused reload", "pollVote poll1 ch1", "refused reload", "vote error", "pollVote poll1 ch1", "refused reload"},
       true, true, true, 1},
      {"a side without a choice sends nothing, the other side can still vote", singleChoice, {"vote 2", "vote 1"},
       {"refused vote 2", "pollVote poll1 ch1"}, true, true, true, 0},
      {"a poll without an id sends nothing but takes the side", withoutId, {"vote 2", "reload"},
       {"refused vote 2", "refused reload"}, false, false, false, 0},
      {"no poll sends nothing", std::nullopt, {"vote 1"}, {"refused vote 1"}, false, true, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    transcript.clear();
    log.clear();
    // A fresh service for each row keeps an earlier row's open requests out of this one.
    service = std::make_shared<FakePollService>(&transcript);
    OTVHeadToHeadPollVote vote(row.poll, service);
    // ASSERT_NO_FATAL_FAILURE stops the row when settle finds nothing open.
    for (const std::string& step : row.script) ASSERT_NO_FATAL_FAILURE(run(vote, step));
    EXPECT_EQ(transcript, row.transcript);
    EXPECT_EQ(vote.isVoted(), row.voted);
    EXPECT_EQ(vote.isChoosedOption1(), row.option1);
    EXPECT_EQ(vote.isRequestPending(), row.pending);
    // The expected line uses a typographic apostrophe and must match the log exactly.
    EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(),
                         "The operation couldn’t be completed. (OTVNetworkingServiceError.NotFound)"),
              static_cast<std::ptrdiff_t>(row.errorLines));
    // Failing the leftover requests and draining the loop lets their steps finish before the next
    // row.
    service->failOpenRequests();
    loop->runPending();
  }
}

TEST_F(PollVoteTest, PercentagesAreWholeNumbersOfTheTwoTotals) {
  struct Case {
    std::int64_t votes1;
    std::int64_t votes2;
    OTVHeadToHeadPollPercentages expected;
  };
  // The largest totals check that the split stays right at the top of the range, both at the
  // maximum still giving 50/50.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // Side 1's share is floored, 1 of 200 giving 0, and side 2 gets 100 minus it in every row. A
  // total of zero or less gives 0/100, as 5 and -5 show, and a share outside 0 to 100 is held at
  // the nearer end: -3 and 5 give 0/100, and 5 and -3 give 100/0.
  const std::vector<Case> cases = {
      {1, 2, {33, 67}},  {2, 1, {66, 34}},  {1, 1, {50, 50}},   {9, 9, {50, 50}},       {0, 0, {0, 100}},
      {0, 5, {0, 100}},  {5, 0, {100, 0}},  {63, 37, {63, 37}}, {1, 199, {0, 100}},     {-3, 5, {0, 100}},
      {5, -3, {100, 0}}, {5, -5, {0, 100}}, {-4, -4, {0, 100}}, {kMax, kMax, {50, 50}}, {kMax, 0, {100, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OTVHeadToHeadPollVote::percentages(c.votes1, c.votes2), c.expected) << c.votes1 << " and " << c.votes2;
  }
}

// A request holds its handler, and what that captures, until it settles, also when the vote
// object is gone by then.
TEST_F(PollVoteTest, ARequestHoldsItsHandlerUntilItSettlesAndOutlivesTheVote) {
  auto owner = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = owner;
  {
    OTVHeadToHeadPollVote vote(restPoll(), service);
    ASSERT_TRUE(vote.send(true, [owner, this](const OTVHeadToHeadPollVote::Answer& answer) {
      transcript.push_back(describe(answer));
    }));
  }
  // Only the handler's capture still holds owner now, so its staying alive shows the request kept
  // the handler.
  owner.reset();
  EXPECT_FALSE(watch.expired());
  // 3 and 1 votes give 75/25.
  service->settle(answered({3, 1}));
  loop->runPending();
  EXPECT_EQ(transcript, (Strings{"pollVote poll1 ch1", "vote 75/25"}));
  // Once the answer is handled the request lets the handler go, and owner is freed.
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace otvtest
