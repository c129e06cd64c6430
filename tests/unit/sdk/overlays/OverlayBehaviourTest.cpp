#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Animation/AnimationRecord.h"
#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Animation/TimingFunction.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"
#include "unit/sdk/overlays/OverlayFixture.h"

namespace otvtest {
namespace {

using otv::OTVOverlay;
using otv::OTVOverlayState;
using otv::OTVOverlayView;
using platform::animation::AnimationRecord;
using platform::animation::FillMode;
using platform::animation::TimingFunction;
using platform::ui::Rect;
using B = otv::OTVOverlayBehaviour;
using Strings = std::vector<std::string>;

const TimingFunction kEase = TimingFunction::easeInEaseOut();
const TimingFunction kA(0.55f, 0.055f, 0.675f, 0.19f);
const TimingFunction kB(0.175f, 0.885f, 0.32f, 1.0f);

// The resting view of every case: frame (40, 10, 100, 50) in the 400 x 200 container, opacity 0.8.
const Rect kFrame(40, 10, 100, 50);
const Rect kHalf(65, 22.5, 50, 25);

/// One animation as the animation module records it.
struct Expected {
  std::string key;
  std::string keyPath;
  std::vector<double> values;
  std::vector<Rect> frames;
  std::vector<double> keyTimes;
  std::vector<TimingFunction> timing;
  bool additive = false;
  FillMode fill = FillMode::removed;
  bool removedOnCompletion = true;
};

Expected alpha(double from, double to) { return {"alpha", "alpha", {from, to}, {}, {0, 1}, {kEase}}; }
Expected frame(Rect from, Rect to) { return {"frame", "frame", {}, {from, to}, {0, 1}, {kEase}}; }
Expected move(const char* keyPath, std::vector<double> values) {
  return {"move", keyPath, std::move(values), {}, {0, 0.15, 0.3, 0.45, 0.6, 0.75, 1.0}, {}};
}
std::vector<Expected> zoom(std::vector<double> horizontal, std::vector<double> vertical) {
  // Each under a key equal to its key path.
  return {{"opacity", "opacity", {1.0, 1.0, 0.0}, {}, {0, 0.4, 1.0}, {kA, kB}, false, FillMode::forwards, false},
          {"transform.scale.x", "transform.scale.x", {1.0, 0.475, 0.1}, {}, {0, 0.4, 1.0}, {kA, kB}},
          {"transform.scale.y", "transform.scale.y", {1.0, 0.475, 0.1}, {}, {0, 0.4, 1.0}, {kA, kB}},
          {"position.x", "position.x", std::move(horizontal), {}, {0, 0.4, 0.7, 1.0}, {kA, kB, kB}, true},
          {"position.y", "position.y", std::move(vertical), {}, {0, 0.4, 0.7, 1.0}, {kA, kB, kB}, true}};
}

bool near(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::abs(a[i] - b[i]) > 1e-9) return false;
  }
  return true;
}

std::string describe(const std::vector<double>& values) {
  std::string text;
  for (double value : values) text += (text.empty() ? "" : ", ") + platform::foundation::logText(value);
  return "{" + text + "}";
}

void expectRecord(const AnimationRecord& actual, const Expected& expected, const std::string& context) {
  SCOPED_TRACE(context + " " + expected.key);
  EXPECT_EQ(actual.key, expected.key);
  EXPECT_EQ(actual.keyPath, expected.keyPath);
  EXPECT_TRUE(near(actual.values, expected.values)) << describe(actual.values);
  EXPECT_EQ(actual.frames, expected.frames);
  EXPECT_EQ(actual.keyTimes, expected.keyTimes);
  EXPECT_EQ(actual.timingFunctions, expected.timing);
  EXPECT_EQ(actual.isAdditive, expected.additive);
  EXPECT_EQ(actual.fillMode, expected.fill);
  EXPECT_EQ(actual.isRemovedOnCompletion, expected.removedOnCompletion);
  EXPECT_EQ(actual.duration, 1.0);
}

class OverlayBehaviourTest : public OverlayFixture {
 protected:
  /// A view resting in `idle` at kFrame and alpha 0.8, with no animation on it.
  std::shared_ptr<OTVOverlayView> restingView(const HotspotProperties& properties = {.opacity = 80}) {
    auto view = makeView(record(properties));
    view->start(0);
    reports->clear();
    return view;
  }
};

// Every animated behaviour: what it starts (as the animation module records it), that its
// callback runs once when the animation ends a second later, and what the view keeps afterwards.
TEST_F(OverlayBehaviourTest, EachBehaviourAnimatesByItsTableAndCompletesOnceAfterOneSecond) {
  struct Case {
    B behaviour;
    std::vector<Expected> started;
    Rect endFrame;
    double endAlpha;
    Strings keysLeft;
  };
  const Case cases[] = {
      {B::fadeIn, {alpha(0, 0.8)}, kFrame, 0.8, {}},
      {B::specificAnimationH2HEnterDefault, {alpha(0, 0.8)}, kFrame, 0.8, {}},
      {B::fadeOut, {alpha(0.8, 0)}, kFrame, 0, {}},
      {B::specificAnimationH2HExitDefault, {alpha(0.8, 0)}, kFrame, 0, {}},
      {B::grow, {alpha(0, 0.8), frame(kHalf, kFrame)}, kFrame, 0.8, {}},
      {B::shrink, {alpha(0.8, 0), frame(kFrame, kHalf)}, kHalf, 0, {}},
      {B::slideFromTop, {frame({40, -50, 100, 50}, kFrame)}, kFrame, 0.8, {}},
      {B::slideFromRight, {frame({400, 10, 100, 50}, kFrame)}, kFrame, 0.8, {}},
      {B::slideFromBottom, {frame({40, 200, 100, 50}, kFrame)}, kFrame, 0.8, {}},
      {B::slideFromLeft, {frame({-100, 10, 100, 50}, kFrame)}, kFrame, 0.8, {}},
      {B::slideOutTop, {frame(kFrame, {40, -50, 100, 50})}, {40, -50, 100, 50}, 0.8, {}},
      {B::slideOutRight, {frame(kFrame, {400, 10, 100, 50})}, {400, 10, 100, 50}, 0.8, {}},
      {B::slideOutBottom, {frame(kFrame, {40, 200, 100, 50})}, {40, 200, 100, 50}, 0.8, {}},
      {B::slideOutLeft, {frame(kFrame, {-100, 10, 100, 50})}, {-100, 10, 100, 50}, 0.8, {}},
      // The centre's coordinate: from just beyond the edge to the frame's centre (90, 35).
      {B::slideFromTopWobble, {move("position.y", {-25, 5, 35, 53, 23, 41, 35})}, kFrame, 0.8, {}},
      {B::slideFromRightWobble, {move("position.x", {550, 320, 90, -48, 182, 44, 90})}, kFrame, 0.8, {}},
      {B::slideFromBottomWobble, {move("position.y", {275, 155, 35, -37, 83, 11, 35})}, kFrame, 0.8, {}},
      {B::slideFromLeftWobble, {move("position.x", {-50, 20, 90, 132, 62, 104, 90})}, kFrame, 0.8, {}},
      {B::zoomOutUp, zoom({0, 0, 0, 0}, {0, 60, 10, 55}), kFrame, 0.8, {"opacity"}},
      {B::zoomOutRight, zoom({0, -42, 200, 50}, {0, 0, 0, 0}), kFrame, 0.8, {"opacity"}},
      {B::zoomOutDown, zoom({0, 0, 0, 0}, {0, -60, -10, 200}), kFrame, 0.8, {"opacity"}},
      {B::zoomOutLeft, zoom({0, 42, -200, -50}, {0, 0, 0, 0}), kFrame, 0.8, {"opacity"}},
  };
  for (const Case& c : cases) {
    const std::string name(caseName(c.behaviour));
    auto view = restingView();
    int runs = 0;
    view->executeBehaviour(c.behaviour, [&runs] { ++runs; });

    const auto started = platform::animation::activeAnimations(*view);
    ASSERT_EQ(started.size(), c.started.size()) << name;
    for (std::size_t i = 0; i < started.size(); ++i) expectRecord(started[i], c.started[i], name);
    EXPECT_EQ(runs, 0) << name;
    EXPECT_EQ(view->completionHandlers().size(), 1u) << name;

    loop->advance(0.999);
    EXPECT_EQ(runs, 0) << name;
    loop->advance(0.001);
    EXPECT_EQ(runs, 1) << name;
    EXPECT_TRUE(view->completionHandlers().empty()) << name;

    EXPECT_EQ(view->frame(), c.endFrame) << name;
    EXPECT_DOUBLE_EQ(view->alpha(), c.endAlpha) << name;
    EXPECT_EQ(platform::animation::animationKeys(*view), c.keysLeft) << name;
    loop->advance(5);
    EXPECT_EQ(runs, 1) << name;
    view->removeFromSuperview();
  }
}

TEST_F(OverlayBehaviourTest, BehavioursWithoutAnimationCompleteBeforeReturningAndQueueNothing) {
  for (B behaviour : {B::none, B::openUrl, B::openUrlAndExit}) {
    auto view = restingView();
    view->callbackAdd([] {});
    int runs = 0;
    view->executeBehaviour(behaviour, [&runs] { ++runs; });
    EXPECT_EQ(runs, 1) << caseName(behaviour);
    EXPECT_EQ(view->completionHandlers().size(), 1u) << caseName(behaviour);
    EXPECT_TRUE(platform::animation::activeAnimations(*view).empty()) << caseName(behaviour);
  }
}

TEST_F(OverlayBehaviourTest, CompletionsRunOldestFirstAsTheirAnimationsEnd) {
  auto view = restingView();
  Strings ran;
  view->executeBehaviour(B::fadeOut, [&] { ran.push_back("first at " + platform::foundation::logText(loop->now())); });
  loop->advance(0.5);
  view->executeBehaviour(B::slideFromLeftWobble,
                         [&] { ran.push_back("second at " + platform::foundation::logText(loop->now())); });
  EXPECT_EQ(view->completionHandlers().size(), 2u);
  loop->advance(0.5);
  EXPECT_EQ(ran, Strings{"first at 1.0"});
  EXPECT_EQ(view->completionHandlers().size(), 1u);
  loop->advance(0.5);
  EXPECT_EQ(ran, (Strings{"first at 1.0", "second at 1.5"}));
  EXPECT_TRUE(view->completionHandlers().empty());
}

TEST_F(OverlayBehaviourTest, QueueRunsEachActionOnceEvenWhenAnActionRunsTheNext) {
  auto view = restingView();
  view->callbackExecuteAndRemove();  // empty: nothing happens
  Strings ran;
  view->callbackAdd([&] {
    ran.push_back("a");
    view->callbackExecuteAndRemove();
  });
  view->callbackAdd([&] { ran.push_back("b"); });
  view->callbackAdd([&] { ran.push_back("c"); });
  view->callbackExecuteAndRemove();
  EXPECT_EQ(ran, (Strings{"a", "b"}));
  EXPECT_EQ(view->completionHandlers().size(), 1u);
}

TEST_F(OverlayBehaviourTest, AnAnimationCutShortStillRunsItsCompletion) {
  auto view = restingView();
  int runs = 0;
  view->executeBehaviour(B::grow, [&runs] { ++runs; });
  platform::animation::removeAllAnimations(*view);
  EXPECT_EQ(runs, 1);
  loop->advance(2);
  EXPECT_EQ(runs, 1);
}

TEST_F(OverlayBehaviourTest, ZoomOutDriftsScalesAndFadesOnScreenOnly) {
  auto view = restingView(HotspotProperties{.opacity = 100});
  view->executeBehaviour(B::zoomOutRight, [] {});
  loop->advance(0.4);
  auto shown = view->presentation();
  EXPECT_NEAR(shown.frame.midX(), kFrame.midX() - 42, 1e-9);
  EXPECT_NEAR(shown.scaleX, 0.475, 1e-9);
  EXPECT_NEAR(shown.scaleY, 0.475, 1e-9);
  EXPECT_NEAR(shown.alpha, 1.0, 1e-9);
  loop->advance(0.3);
  EXPECT_NEAR(view->presentation().frame.midX(), kFrame.midX() + 200, 1e-9);
  loop->advance(0.3);
  shown = view->presentation();
  EXPECT_EQ(shown.frame, kFrame);
  EXPECT_EQ(shown.scaleX, 1);
  EXPECT_EQ(shown.alpha, 0);
  // The model never moved.
  EXPECT_EQ(view->frame(), kFrame);
  EXPECT_EQ(view->alpha(), 1);
}

TEST_F(OverlayBehaviourTest, WobbleMovesTheCentreSoTheViewLandsWithoutAJump) {
  auto view = restingView();
  view->executeBehaviour(B::slideFromLeftWobble, [] {});
  EXPECT_EQ(view->presentation().frame, Rect(-100, 10, 100, 50));
  loop->advance(0.3);
  EXPECT_NEAR(view->presentation().frame.minX(), 40, 1e-9);
  loop->advance(0.7);
  EXPECT_EQ(view->presentation().frame, kFrame);
}

// Whatever its enter behaviour leaves on screen, a view that comes to rest shows at its opacity
// before its show is reported (a zoom-out's held opacity is taken off).
TEST_F(OverlayBehaviourTest, AViewThatComesToRestIsVisible) {
  for (const char* enter : {"zoom_out_up", "zoom_out_right", "zoom_out_down", "zoom_out_left", "fade_out", "shrink",
                            "specific-animation-h2h_exit_default"}) {
    reports->clear();
    auto view = makeView(record(HotspotProperties{.enter = enter, .opacity = 80}));
    view->start(0);
    loop->advance(1.0);
    EXPECT_EQ(view->getState(), OTVOverlayState::idle) << enter;
    EXPECT_DOUBLE_EQ(view->presentation().alpha, 0.8) << enter;
    EXPECT_TRUE(platform::animation::animationKeys(*view).empty()) << enter;
    EXPECT_EQ(*reports, Strings{"show idle alpha=0.8"}) << enter;
    view->removeFromSuperview();
  }
}

// A zoom-out holds its faded opacity after its end; the view's return to `unknown` takes the hold
// off, so the next show is visible.
TEST_F(OverlayBehaviourTest, ZoomOutExitDoesNotLeaveTheNextShowInvisible) {
  auto view = makeView(scheduled(record(HotspotProperties{.exit = "zoom_out_up", .opacity = 80}),
                                 {.goLiveAt = true, .start = 1, .stayLiveFor = true, .duration = 2,
                                  .goLiveEvery = true, .goLiveEveryValue = 2}));
  tick(view, 1, 3);
  ASSERT_EQ(view->getState(), OTVOverlayState::exit);
  loop->advance(1.0);
  EXPECT_EQ(view->getState(), OTVOverlayState::unknown);
  EXPECT_TRUE(platform::animation::animationKeys(*view).empty());
  tick(view, 4, 5);
  ASSERT_EQ(view->getState(), OTVOverlayState::idle);
  EXPECT_DOUBLE_EQ(view->presentation().alpha, 0.8);
  EXPECT_EQ(*reports, (Strings{"show idle alpha=0.8", "show idle alpha=0.8"}));
}

}  // namespace
}  // namespace otvtest
