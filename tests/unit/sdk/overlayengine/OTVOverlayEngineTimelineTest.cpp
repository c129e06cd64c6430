/*
 * Tests the overlay engine's timeline: player state reports start, pause, stop and resume a
 * one-second tick count, and each tick reaches the overlay views. The fixture prepares a timeline
 * channel with two records before each test. Tests drive the engine only by reporting player
 * states and advancing the fixture's virtual loop, then read the count, the timer and started
 * flags, the delegate's reports and the log. Later tests cover views added after the start, a
 * second container, records changed while their view enters, link taps passed to the delegate and
 * the opener, and what the engine owns when it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/SendTap.h"
#include "unit/sdk/overlayengine/EngineFixture.h"

namespace otvtest {
namespace {

using otv::OTVOverlayState;
using otv::OTVPlayerState;
using Strings = std::vector<std::string>;

// "plain" starts at once and enters without animation (its start is seen as a show report);
// "probe" waits for a start time that never comes, so each tick leaves the count it carried in
// the probe's startup timestamp.
class OTVOverlayEngineTimelineTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    engine->prepare(timelineChannel());
    engine->addOverlayView(overlayRecord("plain"));
    engine->addOverlayView(overlayRecord("probe", {.goLiveAt = true, .start = 1e9}));
    // Setup writes its own lines, so the log is emptied to leave each test only the lines its own
    // calls produce.
    log.clear();
  }

  /// The count the probe view was last given; none once it is gone.
  std::optional<double> probeCount() const {
    auto probe = engine->getOverlayView("probe");
    // Gives nullopt when the lookup finds no view, as after a stop drops the records, so callers
    // can compare against a plain count.
    return probe ? std::optional(probe->startupTimestamp()) : std::nullopt;
  }
  std::size_t shows() const {
    // Counts each exact "show plain" report, so a repeated show pushes the result past 1.
    return static_cast<std::size_t>(std::count(delegate->reports.begin(), delegate->reports.end(), "show plain"));
  }
};

// One step of a sequence: a player state, or one second of virtual time.
enum class Step { play, pause, stop, buffer, ready, unknown, second };

// Expected outcome of one step list: count is the elapsed time, timerRunning and started are the
// engine's two flags, and recordsKept is whether both the records and the view ids are still
// non-empty.
struct SequenceCase {
  const char* name;
  std::vector<Step> steps;
  double count;
  bool timerRunning;
  bool started;
  std::size_t shows;  // start() calls on "plain" seen as shows
  bool recordsKept;
};

TEST_F(OTVOverlayEngineTimelineTest, StateSequencesGiveTheirTicksAndReports) {
  using S = Step;
  // Twelve seconds, spliced after a play step to build up a count of 12.
  const std::vector<S> twelve(12, S::second);
  // Returns a copy of a with b appended, so with(with({play}, twelve), tail) gives play, twelve
  // seconds, then the tail.
  auto with = [](std::vector<S> a, const std::vector<S>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Example: play, 12 seconds, pause, play, 1 second gives 13, so a pause keeps the count and the
  // next playing resumes it. In "stopped before playing" the stop drops both records first, so
  // playing sets the started flag yet nothing is shown.
  const SequenceCase cases[] = {
      {"playing counts a tick a second", {S::play, S::second, S::second, S::second}, 3, true, true, 1, true},
      {"a second playing makes no second timer", {S::play, S::play, S::second, S::second}, 2, true, true, 1, true},
      {"paused at 12 then playing goes on to 13", with(with({S::play}, twelve), {S::pause, S::play, S::second}), 13,
       true, true, 1, true},
      {"paused keeps the count and stops the ticks", {S::play, S::second, S::second, S::pause, S::second, S::second},
       2, false, true, 1, true},
      {"paused before playing changes nothing", {S::pause, S::play, S::second}, 1, true, true, 1, true},
      {"stopped zeroes the count and drops the records",
       with(with({S::play}, twelve), {S::stop, S::second, S::second}), 0, false, true, 1, false},
      {"stopped then playing counts again from 0", with(with({S::play}, twelve), {S::stop, S::play, S::second}), 1,
       true, true, 1, false},
      {"buffering, ready and unknown leave a running timeline alone",
       {S::play, S::second, S::buffer, S::second, S::ready, S::unknown, S::second}, 3, true, true, 1, true},
      {"stopped twice repeats without effect", {S::play, S::second, S::stop, S::stop}, 0, false, true, 1, false},
      {"stopped before playing: playing still starts the timeline", {S::stop, S::play, S::second, S::second}, 2,
       true, true, 0, false},
      {"paused twice while paused", {S::play, S::second, S::pause, S::pause, S::second}, 1, false, true, 1, true},
      {"nothing before the first playing", {S::buffer, S::ready, S::second, S::second}, 0, false, false, 0, true},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh engine built as SetUp builds it; otherwise the count, the flags and
    // the reports would carry over from the previous case.
    TearDown();
    engine = std::make_shared<otv::OTVOverlayEngine>(root);
    engine->setDelegate(delegate);
    // Cleared so that shows() counts only this case's reports.
    delegate->reports.clear();
    engine->prepare(timelineChannel());
    engine->addOverlayView(overlayRecord("plain"));
    engine->addOverlayView(overlayRecord("probe", {.goLiveAt = true, .start = 1e9}));
    for (Step step : c.steps) {
      switch (step) {
        case S::play: report(OTVPlayerState::playing); break;
        case S::pause: report(OTVPlayerState::paused); break;
        case S::stop: report(OTVPlayerState::stopped); break;
        case S::buffer: report(OTVPlayerState::buffering); break;
        case S::ready: report(OTVPlayerState::ready); break;
        case S::unknown: report(OTVPlayerState::unknown); break;
        // One second of virtual time, which fires a running timer exactly once.
        case S::second: loop->advance(1.0); break;
      }
    }
    EXPECT_EQ(engine->elapsedTime(), c.count) << c.name;
    EXPECT_EQ(engine->isTimerRunning(), c.timerRunning) << c.name;
    EXPECT_EQ(engine->isOverlaysHasBeenStarted(), c.started) << c.name;
    EXPECT_EQ(shows(), c.shows) << c.name;
    EXPECT_EQ(!engine->overlays().empty(), c.recordsKept) << c.name;
    EXPECT_EQ(!viewIds().empty(), c.recordsKept) << c.name;
    // A stop removes the probe, and a count of 0 has no tick to compare, so the probe is checked
    // only when both hold.
    if (c.recordsKept && c.count > 0) {
      EXPECT_EQ(probeCount(), c.count) << c.name << ": the views get every tick";
    }
  }
}

TEST_F(OTVOverlayEngineTimelineTest, TheFirstTickComesOneSecondAfterPlayingAndCarriesOne) {
  report(OTVPlayerState::playing);
  // Right after playing, "plain" has started and is idle while "probe" is still unknown.
  EXPECT_EQ(engine->getOverlayView("plain")->getState(), OTVOverlayState::idle) << "started at once";
  EXPECT_EQ(engine->getOverlayView("probe")->getState(), OTVOverlayState::unknown) << "waits for its start time";
  // 0.999 s leaves the count at 0 and the extra 0.001 s reaches it, so the first tick lands
  // exactly one second after playing.
  loop->advance(0.999);
  EXPECT_EQ(engine->elapsedTime(), 0);
  loop->advance(0.001);
  EXPECT_EQ(engine->elapsedTime(), 1);
  EXPECT_EQ(probeCount(), 1.0);
  loop->advance(1.0);
  EXPECT_EQ(probeCount(), 2.0);
}

TEST_F(OTVOverlayEngineTimelineTest, EachStateIsLoggedByItsCaseNameAndPlayTimeOnlyLogged) {
  report(OTVPlayerState::playing);
  // A play time sent by the player is only logged; the count below is still 0, so it does not feed
  // the timeline.
  engine->playerView(*player, 12.5f);
  report(OTVPlayerState::paused);
  Strings engineLines;
  // Only lines carrying the engine's prefix are kept, so lines from other parts of the fixture do
  // not disturb the comparison.
  for (const auto& line : log.lines()) {
    if (line.starts_with("OTVOverlayEngine")) engineLines.push_back(line);
  }
  EXPECT_EQ(engineLines, (Strings{"OTVOverlayEngine: state=playing", "OTVOverlayEngine: playTime",
                                  "OTVOverlayEngine: state=paused"}));
  EXPECT_EQ(engine->elapsedTime(), 0);
}

TEST_F(OTVOverlayEngineTimelineTest, ViewsAddedAfterTheStartAreStartedAtOnceWithTheCountOfTheMoment) {
  report(OTVPlayerState::playing);
  ticks(5);
  // Leaves 3 seconds after its start: at 8, not at 3 counted from 0.
  engine->addOverlayView(overlayRecord("late", {.stayLiveFor = true, .duration = 3}));
  auto late = engine->getOverlayView("late");
  EXPECT_EQ(late->getState(), OTVOverlayState::idle);
  // Added at count 5, the late view is started at once and carries 5.
  EXPECT_EQ(late->startupTimestamp(), 5);
  // Two ticks bring the count to 7, still within the 3 seconds; the next tick, at 8, ends its
  // stay.
  ticks(2);
  EXPECT_EQ(late->getState(), OTVOverlayState::idle);
  ticks(1);
  EXPECT_NE(late->getState(), OTVOverlayState::idle);
}

TEST_F(OTVOverlayEngineTimelineTest, AfterAStopRecordsAddedAreStartedAtOnceAndTicksGoOnAfterPlaying) {
  report(OTVPlayerState::playing);
  ticks(4);
  report(OTVPlayerState::stopped);
  // A stop drops every view, as the sequence cases also show with recordsKept false.
  EXPECT_TRUE(viewIds().empty());
  engine->addOverlayView(overlayRecord("again"));
  // The started flag survives the stop, so a record added now starts at once, before any new
  // playing.
  EXPECT_EQ(engine->getOverlayView("again")->getState(), OTVOverlayState::idle);
  report(OTVPlayerState::playing);
  // Two ticks after the new playing give 2, so the stop reset the count to 0.
  engine->addOverlayView(overlayRecord("probe", {.goLiveAt = true, .start = 1e9}));
  ticks(2);
  EXPECT_EQ(probeCount(), 2.0);
}

TEST_F(OTVOverlayEngineTimelineTest, ANewContainerWhileTheTimerRunsIsStartedByTheNextPlayingAndTheCountGoesOn) {
  report(OTVPlayerState::playing);
  ticks(3);
  // Preparing again clears the started flag but leaves the timer and its count running.
  engine->prepare(timelineChannel());
  EXPECT_FALSE(engine->isOverlaysHasBeenStarted());
  EXPECT_TRUE(engine->isTimerRunning());
  engine->addOverlayView(overlayRecord("next"));
  engine->addOverlayView(overlayRecord("probe", {.goLiveAt = true, .start = 1e9}));
  EXPECT_EQ(engine->getOverlayView("next")->getState(), OTVOverlayState::unknown) << "not started while the flag is clear";
  ticks(1);
  // The count goes from 3 to 4 and is delivered to the new container's probe.
  EXPECT_EQ(probeCount(), 4.0) << "the new container's views get the ticks";
  report(OTVPlayerState::playing);
  EXPECT_EQ(engine->getOverlayView("next")->getState(), OTVOverlayState::idle);
  EXPECT_TRUE(engine->isOverlaysHasBeenStarted());
  ticks(1);
  // The second playing starts "next" without a second timer: 4 plus one tick gives 5.
  EXPECT_EQ(engine->elapsedTime(), 5) << "one timer, count not reset";
}

TEST_F(OTVOverlayEngineTimelineTest, ARecordWhoseViewIsGoneIsPassedOverAndTheOthersStillTick) {
  report(OTVPlayerState::playing);
  // The record stays while its view is detached; the tick pass skips it and still reaches the
  // probe.
  engine->getOverlayView("plain")->removeFromSuperview();
  ticks(2);
  EXPECT_EQ(probeCount(), 2.0);
  engine->setOverlays({});
  // With an empty record list the timer keeps counting.
  ticks(1);
  EXPECT_EQ(engine->elapsedTime(), 3) << "ticks count with no records";
}

TEST_F(OTVOverlayEngineTimelineTest, ShowsGoToTheDelegateWithTheRecord) {
  report(OTVPlayerState::playing);
  // Only "plain" is reported; the probe has not reached its start time.
  EXPECT_EQ(delegate->reports, Strings{"show plain"});
}

// The database may deliver one broadcaster's change as several changes of the record: each
// replaces the view while it still fades in, and only the view on screen is reported shown.
TEST_F(OTVOverlayEngineTimelineTest, ARecordChangedWhileItsViewEntersIsReportedShownOnce) {
  report(OTVPlayerState::playing);
  delegate->reports.clear();
  // Three updates in a row while the fade is still running; each replaces the view.
  for (int change = 0; change < 3; ++change) engine->updateOverlayView(overlayRecord("fading", {.enter = "fade_in"}));
  // Two seconds let the fade_in finish, so exactly one view reaches the screen and one show is
  // reported.
  loop->advance(2.0);
  EXPECT_EQ(delegate->reports, Strings{"show fading"});
  EXPECT_EQ(engine->getOverlayView("fading")->getState(), OTVOverlayState::idle);
}

TEST_F(OTVOverlayEngineTimelineTest, ALinkGoesToTheDelegateFirstAndThenToTheSystemOpener) {
  engine->addOverlayView(overlayRecord("link", {.href = "https://shop.test/item?id=7"}));
  report(OTVPlayerState::playing);
  delegate->reports.clear();
  // The controller pauses the player from inside the report; the link is opened all the same.
  delegate->onOpen = [this] { report(OTVPlayerState::paused); };
  // The tap point must fall on the link record's view; the assertion below checks that something
  // was hit.
  const auto hit = platform::ui::sendTap(*root, {100, 60});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(delegate->reports, Strings{"open link https://shop.test/item?id=7 opened=0"});
  ASSERT_EQ(env.opener().opened().size(), 1u);
  EXPECT_EQ(env.opener().opened()[0].toString(), "https://shop.test/item?id=7");
  // The pause sent from inside the report stopped the timer, yet the link still reached the opener
  // once.
  EXPECT_FALSE(engine->isTimerRunning());
}

// A broadcaster's record may carry any link: only web addresses reach the host's delegate and the
// process's opener (an opener a host installs may open anything it is given); any other is
// dropped at each tap with one console line.
TEST_F(OTVOverlayEngineTimelineTest, OnlyWebLinksGoToTheDelegateAndTheOpener) {
  struct Case {
    std::string href;
    bool passedOn;
  };
  // The scheme check ignores case ("HTTP" passes), and a scheme-relative address is refused like
  // any other non-web link.
  const Case cases[] = {
      {"https://shop.test/a", true},
      {"HTTP://shop.test/b", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://shop.test/c", false},
      {"mailto:someone@shop.test", false},
      {"shopapp://buy?id=1", false},
      {"//shop.test/d", false},
  };
  report(OTVPlayerState::playing);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.href);
    // Clearing the records first leaves only this case's link view under the tap point.
    engine->setOverlays({});
    engine->addOverlayView(overlayRecord("link", {.href = c.href}));
    loop->advance(1.0);
    delegate->reports.clear();
    log.clear();
    // The opener's list accumulates across cases, so each case compares against the size it
    // started with.
    const std::size_t openedBefore = env.opener().opened().size();
    // Two taps check that refusal and passing on happen on every tap, not only the first.
    for (int tap = 0; tap < 2; ++tap) ASSERT_NE(platform::ui::sendTap(*root, {100, 60}), nullptr);
    const std::string refused = "OTVOverlayEngine: refused a link that is not a web address";
    if (c.passedOn) {
      EXPECT_EQ(delegate->reports.size(), 2u);
      EXPECT_EQ(env.opener().opened().size(), openedBefore + 2);
      EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), refused), 0);
    } else {
      EXPECT_TRUE(delegate->reports.empty());
      EXPECT_EQ(env.opener().opened().size(), openedBefore);
      EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), refused), 2) << "one line per tap";
    }
  }
}

TEST_F(OTVOverlayEngineTimelineTest, WithoutADelegateReportsAreDroppedAndALinkIsStillOpened) {
  // An empty delegate is set; the fixture still holds its own delegate object, which must get no
  // report.
  engine->setDelegate({});
  engine->addOverlayView(overlayRecord("link", {.href = "http://shop.test/"}));
  report(OTVPlayerState::playing);
  auto view = engine->getOverlayView("link");
  // The open request is made directly, without a tap, and the link is still opened.
  engine->requiredToOpenUrl(*view, view->overlay(), *platform::foundation::Url::parse("http://shop.test/"));
  ASSERT_EQ(env.opener().opened().size(), 1u);
  EXPECT_TRUE(delegate->reports.empty());
}

TEST_F(OTVOverlayEngineTimelineTest, NothingItDrivesOwnsTheEngineAndItsEndStopsEverything) {
  report(OTVPlayerState::playing);
  ticks(2);
  auto container = engine->overlaysContainerView();
  std::weak_ptr<otv::OTVOverlayView> view = engine->getOverlayView("plain");
  std::weak_ptr<otv::OTVOverlayEngine> watched = engine;
  // The fixture's pointer is the only owner, so resetting it must destroy the engine.
  engine.reset();
  EXPECT_TRUE(watched.expired()) << "the timer, the container and the views do not hold it";
  EXPECT_TRUE(view.expired());
  EXPECT_EQ(container->superview(), nullptr);
  EXPECT_TRUE(container->subviews().empty());
  EXPECT_TRUE(root->subviews().empty());
  // Ending the engine cancels its timer, leaving no pending entry in the loop.
  EXPECT_EQ(loop->pendingTimerCount(), 0u) << "the timer is cancelled";
  // Runs the loop on, so any timer left behind would fire after the engine is gone.
  loop->advance(3.0);
}

TEST_F(OTVOverlayEngineTimelineTest, TheEngineDoesNotOwnItsDelegate) {
  std::weak_ptr<RecordingEngineDelegate> watched = delegate;
  delegate.reset();
  EXPECT_TRUE(watched.expired());
  // Once the host drops the delegate, the engine's reference reads as null, and reporting playing
  // afterwards must still work without it.
  EXPECT_EQ(engine->delegate(), nullptr);
  report(OTVPlayerState::playing);
}

}  // namespace
}  // namespace otvtest
