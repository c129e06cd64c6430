#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"
#include "unit/sdk/overlays/OverlayFixture.h"

namespace otvtest {
namespace {

using otv::OTVOverlay;
using otv::OTVOverlayState;
using otv::OTVOverlayView;
using S = OTVOverlayState;
using Strings = std::vector<std::string>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// A record with fade-in and fade-out behaviours on `schedule`.
OTVOverlay fading(const Schedule& schedule) {
  return scheduled(record(HotspotProperties{.enter = "fade_in", .exit = "fade_out"}), schedule);
}

class OverlayScheduleTest : public OverlayFixture {
 protected:
  /// Ticks `first` to `last` one second apart; the ticks after which the view had just begun `state`.
  std::vector<int> ticksEntering(const std::shared_ptr<OTVOverlayView>& view, int first, int last, S state) {
    std::vector<int> found;
    for (int elapsed = first; elapsed <= last; ++elapsed) {
      const S before = view->getState();
      tick(view, elapsed, elapsed);
      if (view->getState() == state && before != state) found.push_back(elapsed);
    }
    return found;
  }
};

TEST_F(OverlayScheduleTest, GoLiveAtStartsAtItsStartTimeAndStayLiveForCountsTheEnterIn) {
  auto view = makeView(fading({.goLiveAt = true, .start = 30, .stayLiveFor = true, .duration = 10}));
  tick(view, 1, 29);
  EXPECT_EQ(view->getState(), S::unknown);
  EXPECT_EQ(view->startupTimestamp(), 29);
  tick(view, 30, 30);
  EXPECT_EQ(view->getState(), S::enter);
  EXPECT_EQ(view->startupTimestamp(), 30);
  tick(view, 31, 39);
  EXPECT_EQ(view->getState(), S::idle);
  tick(view, 40, 40);
  EXPECT_EQ(view->getState(), S::exit);
  EXPECT_EQ(*reports, Strings{"show idle alpha=1.0"});
}

// The duration counts from the moment the view started, wherever the timeline stood then.
TEST_F(OverlayScheduleTest, StayLiveForCountsFromTheElapsedTimeTheViewStartedAt) {
  for (int startedAt : {0, 100}) {
    auto view = makeView(fading({.stayLiveFor = true, .duration = 10}));
    for (int elapsed = 1; elapsed <= startedAt; ++elapsed) view->timeChanged(elapsed);
    view->start(startedAt);
    EXPECT_EQ(view->startupTimestamp(), startedAt);
    EXPECT_EQ(ticksEntering(view, startedAt + 1, startedAt + 30, S::exit), std::vector<int>{startedAt + 10}) << "started at " << startedAt;
  }
}

TEST_F(OverlayScheduleTest, GoLiveAtRunsOnceUnlessItsRecordAsksForARepeat) {
  struct Case {
    bool goLiveEvery;
    double goLiveEveryValue;
    std::vector<int> starts;
  };
  // Starts at 30, exits at 40 and leaves with the end of its exit animation (tick 41 finds it
  // gone; it left at 40). A repeat starts again 20 s after it left.
  const Case cases[] = {
      {false, 0, {30}},
      {false, 20, {30}},
      {true, 0, {30}},
      {true, -5, {30}},
      {true, 20, {30, 60, 90}},
  };
  for (const Case& c : cases) {
    auto view = makeView(fading({.goLiveAt = true, .start = 30, .stayLiveFor = true, .duration = 10,
                                 .goLiveEvery = c.goLiveEvery, .goLiveEveryValue = c.goLiveEveryValue}));
    EXPECT_EQ(ticksEntering(view, 1, 100, S::enter), c.starts) << c.goLiveEvery << " " << c.goLiveEveryValue;
    EXPECT_EQ(reports->size(), c.starts.size());
    reports->clear();
    loop->advance(5);
  }
}

TEST_F(OverlayScheduleTest, ARepeatCountsFromTheMomentTheViewLeftEvenWithoutAnExitAnimation) {
  auto view = makeView(scheduled(record(HotspotProperties{.exit = "none"}),
                                 {.goLiveAt = true, .start = 5, .goLiveEvery = true, .goLiveEveryValue = 10}));
  tick(view, 1, 7);
  ASSERT_EQ(view->getState(), S::idle);
  view->setState(S::exit);  // as a close button would, between ticks
  EXPECT_EQ(view->getState(), S::unknown);
  EXPECT_EQ(view->startupTimestamp(), 7);
  EXPECT_EQ(ticksEntering(view, 8, 30, S::idle), std::vector<int>{17});
}

// Sent away by a tap while it entered, the view still comes back by its repeat settings.
TEST_F(OverlayScheduleTest, AViewSentAwayDuringItsEnterRepeatsOnTime) {
  auto view = makeView(scheduled(record(HotspotProperties{.enter = "fade_in", .exit = "none", .click = "open_url_exit"}),
                                 {.goLiveAt = true, .start = 1, .goLiveEvery = true, .goLiveEveryValue = 5}));
  tick(view, 1, 1);
  ASSERT_EQ(view->getState(), S::enter);
  loop->advance(0.5);
  view->onTapAction(nullptr);
  loop->advance(0.5);  // the enter animation ends after the view left at elapsed 1
  EXPECT_EQ(view->getState(), S::unknown);
  EXPECT_TRUE(reports->empty());
  EXPECT_EQ(ticksEntering(view, 2, 12, S::enter), std::vector<int>{6});
  EXPECT_EQ(*reports, Strings{"show idle alpha=1.0"});
}

TEST_F(OverlayScheduleTest, GoLiveAtViewThatLeftStaysHiddenAtLaterTicks) {
  auto view = makeView(fading({.goLiveAt = true, .start = 3, .stayLiveFor = true, .duration = 2}));
  tick(view, 1, 60);
  EXPECT_EQ(view->getState(), S::unknown);
  EXPECT_EQ(view->alpha(), 0);
  EXPECT_EQ(view->frame(), platform::ui::Rect());
  EXPECT_EQ(*reports, Strings{"show idle alpha=1.0"});
}

TEST_F(OverlayScheduleTest, TicksChangeNothingForARecordThatIsNotEnabledOrNotLive) {
  for (auto [enabled, live] : {std::pair{false, true}, std::pair{true, false}, std::pair{false, false}}) {
    OTVOverlay overlay = fading({.goLiveAt = true, .stayLiveFor = true, .duration = 1});
    overlay.enabled = enabled;
    overlay.streamON = live;
    auto view = makeView(overlay);
    tick(view, 1, 5);
    EXPECT_EQ(view->getState(), S::unknown);
    EXPECT_EQ(view->startupTimestamp(), 0);
  }
}

TEST_F(OverlayScheduleTest, TimesThatAreNotNumbersNeverStartOrEndAView) {
  auto never = makeView(fading({.goLiveAt = true, .start = kNaN}));
  tick(never, 1, 5);
  EXPECT_EQ(never->getState(), S::unknown);

  auto view = makeView(fading({.goLiveAt = true, .stayLiveFor = true, .duration = kNaN}));
  view->timeChanged(kNaN);
  EXPECT_EQ(view->getState(), S::unknown);
  tick(view, 1, 30);
  EXPECT_EQ(view->getState(), S::idle);
}

TEST_F(OverlayScheduleTest, TicksDuringTheExitKeepItsLatestElapsedTime) {
  auto view = makeView(fading({.stayLiveFor = true, .duration = 2}));
  view->start(0);
  tick(view, 1, 2);
  ASSERT_EQ(view->getState(), S::exit);
  loop->advance(0.5);
  view->timeChanged(2.5);
  EXPECT_EQ(view->startupTimestamp(), 2.5);
  view->onTapAction(nullptr);
  EXPECT_EQ(view->getState(), S::exit);
}

}  // namespace
}  // namespace otvtest
