/*
 * Checks keyframe animations attached to views with addAnimation, read back through the view's
 * presentation as the fixture's manual loop advances. The tests cover completion blocks grouped by
 * Transaction begin and commit, fill mode and removal after the end, replacement under a key, the
 * records that describe active animations, refusal and mending with log lines, layering with view
 * animations, and how long an animation keeps its view alive. The fixture's block(name) appends
 * "name at <time>" to events when a transaction completes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Animation/AnimationRecord.h"
#include "Platform/Animation/KeyframeAnimation.h"
#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Animation/Transaction.h"
#include "Platform/Animation/ViewAnimation.h"
#include "Platform/Runtime/Log.h"
#include "unit/platform/animation/AnimationFixture.h"

namespace otvtest {

using platform::animation::activeAnimations;
using platform::animation::addAnimation;
using platform::animation::animationKeys;
using platform::animation::FillMode;
using platform::animation::KeyframeAnimation;
using platform::animation::removeAllAnimations;
using platform::animation::removeAnimation;
using platform::animation::TimingFunction;
using platform::animation::Transaction;
using platform::runtime::LogCapture;
using platform::ui::Rect;
using platform::ui::View;
using Strings = std::vector<std::string>;

namespace {
class LayerAnimationTest : public AnimationFixture {};

const TimingFunction kA(0.55f, 0.055f, 0.675f, 0.19f);
const TimingFunction kB(0.175f, 0.885f, 0.32f, 1.0f);
}  // namespace

// position.x sets the frame's centre: the 100-wide frame at x 40 has centre 90, yet the first key
// shows centre -100. The model frame stays put, and by 1 s the animation is gone.
TEST_F(LayerAnimationTest, PositionIsTheCentreAndTheAnimationLeavesAtItsEnd) {
  auto view = makeView(Rect(40, 10, 100, 50));
  ASSERT_TRUE(addAnimation(*view, keyframes("position.x", {-100, -30, 40, 82, 12, 54, 40},
                                            {0, 0.15, 0.3, 0.45, 0.6, 0.75, 1.0}), "move"));
  struct Step {
    double at;
    double centreX;
  };
  for (const Step step : {Step{0, -100}, Step{0.15, -30}, Step{0.375, 61}, Step{0.75, 54}}) {
    // Advances by the difference to reach each absolute time, since the loop's clock starts at 0.
    loop->advance(step.at - loop->now());
    const auto shown = view->presentation();
    EXPECT_NEAR(shown.frame.midX(), step.centreX, 1e-9) << step.at;
    EXPECT_EQ(shown.frame.minY(), 10);
    EXPECT_EQ(shown.frame.size, view->frame().size);
  }
  EXPECT_EQ(view->frame(), Rect(40, 10, 100, 50)) << "the model does not move";
  EXPECT_EQ(animationKeys(*view), Strings{"move"});
  loop->advance(0.25);
  EXPECT_EQ(view->presentation().frame, Rect(40, 10, 100, 50));
  EXPECT_TRUE(animationKeys(*view).empty());
}

// The frame's centre x is 140, and the additive drift adds its value to it. At 0.7 the scale is
// (0.7 - 0.4) / 0.6 = 0.5 into its second segment, so curve B at 0.5 gives 0.475 + (0.1 - 0.475) *
// B(0.5). The opacity goes the same way from 1 to 0.
TEST_F(LayerAnimationTest, ZoomOutDriftsAdditivelyShrinksAboutTheCentreAndHoldsItsFade) {
  auto view = makeView(Rect(100, 100, 80, 40));
  Transaction::begin();
  Transaction::setCompletionBlock(block("zoomed"));
  auto opacity = keyframes("opacity", {1.0, 1.0, 0.0}, {0, 0.4, 1.0});
  opacity.timingFunctions = {kA, kB};
  opacity.fillMode = FillMode::forwards;
  opacity.isRemovedOnCompletion = false;
  ASSERT_TRUE(addAnimation(*view, opacity, "opacity"));
  for (const char* scale : {"transform.scale.x", "transform.scale.y"}) {
    auto animation = keyframes(scale, {1.0, 0.475, 0.1}, {0, 0.4, 1.0});
    animation.timingFunctions = {kA, kB};
    ASSERT_TRUE(addAnimation(*view, animation, scale));
  }
  auto drift = keyframes("position.x", {0, -42, 200, 50}, {0, 0.4, 0.7, 1.0});
  drift.timingFunctions = {kA, kB, kB};
  drift.isAdditive = true;
  ASSERT_TRUE(addAnimation(*view, drift, "position.x"));
  Transaction::commit();

  struct Step {
    double at, offsetX, scale, alpha;
  };
  for (const Step step : {Step{0.4, -42, 0.475, 1.0}, Step{0.7, 200, 0.1 + 0.375 * (1 - kB.evaluate(0.5)), 1 - kB.evaluate(0.5)}}) {
    loop->advance(step.at - loop->now());
    const auto shown = view->presentation();
    EXPECT_NEAR(shown.frame.midX(), 140 + step.offsetX, 1e-9) << step.at;
    EXPECT_NEAR(shown.scaleX, step.scale, 1e-9) << step.at;
    EXPECT_NEAR(shown.scaleY, step.scale, 1e-9) << step.at;
    EXPECT_NEAR(shown.alpha, step.alpha, 1e-9) << step.at;
    EXPECT_EQ(shown.frame.size, view->frame().size) << "scale does not change the frame";
  }
  // A model change under an additive animation moves what is shown with it.
  view->setCenter({300, 120});
  // Centre 300 plus the drift's 200 at 0.7.
  EXPECT_NEAR(view->presentation().frame.midX(), 500, 1e-9);
  EXPECT_TRUE(events.empty());

  // All four animations end at 1 s, so the transaction's block runs once, even though the opacity
  // animation stays on the view.
  loop->advance(0.3);
  EXPECT_EQ(events, Strings{"zoomed at 1.00"});
  const auto shown = view->presentation();
  EXPECT_EQ(shown.alpha, 0) << "the fade holds";
  EXPECT_EQ(view->alpha(), 1);
  EXPECT_EQ(shown.scaleX, 1);
  EXPECT_EQ(shown.frame, view->frame());
  EXPECT_EQ(animationKeys(*view), Strings{"opacity"});
  const auto records = activeAnimations(*view);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].hasEnded);
  // Ten more seconds keep the held fade and bring no second completion.
  loop->advance(10);
  EXPECT_EQ(view->presentation().alpha, 0);
  EXPECT_EQ(events.size(), 1u);
}

// Only forwards fill with the animation kept on the view shows the last value (0.25) after the
// end. A kept animation with removed fill stays listed but shows the model value, and removing it
// always restores the model.
TEST_F(LayerAnimationTest, FillModeAndRemovalDecideWhatStaysAfterTheEnd) {
  struct Case {
    FillMode fill;
    bool removedOnCompletion;
    bool staysOnTheView;
    double shownAlpha;
  };
  for (const Case c : {Case{FillMode::removed, true, false, 1.0}, Case{FillMode::forwards, true, false, 1.0},
                       Case{FillMode::removed, false, true, 1.0}, Case{FillMode::forwards, false, true, 0.25}}) {
    SCOPED_TRACE(testing::Message() << "forwards " << (c.fill == FillMode::forwards) << ", removed "
                                    << c.removedOnCompletion);
    auto view = makeView(Rect(0, 0, 10, 10));
    auto fade = keyframes("opacity", {1, 0.5, 0.25}, {});
    fade.fillMode = c.fill;
    fade.isRemovedOnCompletion = c.removedOnCompletion;
    ASSERT_TRUE(addAnimation(*view, fade, "fade"));
    loop->advance(2);
    EXPECT_EQ(animationKeys(*view).size(), c.staysOnTheView ? 1u : 0u);
    EXPECT_EQ(view->presentation().alpha, c.shownAlpha);
    removeAnimation(*view, "fade");
    EXPECT_TRUE(animationKeys(*view).empty());
    EXPECT_EQ(view->presentation().alpha, 1);
  }
}

// Replacing the animation under "move" completes the first transaction at once. The second
// transaction completes only when its last animation goes, which removeAnimation("move") alone
// does not do.
TEST_F(LayerAnimationTest, AddingUnderAKeyReplacesAndRemovalEndsTransactions) {
  auto view = makeView(Rect(0, 0, 10, 10));
  Transaction::begin();
  Transaction::setCompletionBlock(block("first"));
  ASSERT_TRUE(addAnimation(*view, keyframes("position.y", {0, 100}, {}), "move"));
  Transaction::commit();
  Transaction::begin();
  Transaction::setCompletionBlock(block("second"));
  ASSERT_TRUE(addAnimation(*view, keyframes("position.x", {0, 100}, {}), "move"));
  EXPECT_EQ(events, Strings{"first at 0.00"}) << "the replaced animation counts as removed at once";
  ASSERT_TRUE(addAnimation(*view, keyframes("opacity", {0, 1}, {}), "fade"));
  ASSERT_TRUE(addAnimation(*view, keyframes("transform.scale.x", {0, 1}, {}), ""));
  Transaction::commit();

  const auto records = activeAnimations(*view);
  ASSERT_EQ(records.size(), 3u);
  // The replacement is listed first, where the replaced animation was.
  EXPECT_EQ(records[0].keyPath, "position.x");
  EXPECT_EQ(animationKeys(*view), (Strings{"move", "fade"})) << "an animation without a key has no key to list";

  removeAnimation(*view, "move");
  EXPECT_EQ(events.size(), 1u);
  removeAllAnimations(*view);
  EXPECT_EQ(events, (Strings{"first at 0.00", "second at 0.00"}));
  EXPECT_TRUE(activeAnimations(*view).empty());
  EXPECT_EQ(view->presentation().frame, view->frame());
  loop->advance(2);
  EXPECT_EQ(events.size(), 2u);
}

// With no argument activeAnimations lists every view's animations; beginTime is the loop's clock
// when the animation was added (3 here), and fill mode and removal show their defaults.
TEST_F(LayerAnimationTest, RecordsShowWhatWasAdded) {
  auto view = makeView(Rect(0, 0, 10, 10));
  loop->advance(3);
  auto drift = keyframes("position.y", {0, 60, 10, 55}, {0, 0.4, 0.7, 1.0}, 1.5);
  drift.timingFunctions = {kA, kB, kB};
  drift.isAdditive = true;
  ASSERT_TRUE(addAnimation(*view, drift, "position.y"));
  const auto records = activeAnimations();
  ASSERT_EQ(records.size(), 1u);
  const auto& r = records[0];
  EXPECT_EQ(r.target, view.get());
  EXPECT_EQ(r.key, "position.y");
  EXPECT_EQ(r.keyPath, "position.y");
  EXPECT_EQ(r.values, (std::vector<double>{0, 60, 10, 55}));
  EXPECT_EQ(r.keyTimes, (std::vector<double>{0, 0.4, 0.7, 1.0}));
  EXPECT_EQ(r.timingFunctions, (std::vector<TimingFunction>{kA, kB, kB}));
  EXPECT_TRUE(r.isAdditive);
  EXPECT_EQ(r.fillMode, FillMode::removed);
  EXPECT_TRUE(r.isRemovedOnCompletion);
  EXPECT_EQ(r.duration, 1.5);
  EXPECT_EQ(r.beginTime, 3);
  EXPECT_FALSE(r.hasEnded);
}

TEST_F(LayerAnimationTest, RefusedAnimationsLeaveNoTraceButALogLine) {
  auto view = makeView(Rect(0, 0, 10, 10));
  // Built on the stack, not held by a shared pointer, so addAnimation refuses it.
  View standalone(Rect(0, 0, 10, 10));
  struct Case {
    View& target;
    KeyframeAnimation animation;
    const char* line;
  };
  const Case cases[] = {
      {*view, keyframes("bounds.size", {0, 1}, {}), "Animation: animation for key \"k\" refused: unknown key path \"bounds.size\""},
      {*view, keyframes("opacity", {}, {}), "Animation: animation for key \"k\" refused: no values"},
      {*view, keyframes("opacity", {0, 1}, {}, -1), "Animation: animation for key \"k\" refused: duration is negative"},
      {standalone, keyframes("opacity", {0, 1}, {}),
       "Animation: animation for key \"k\" refused: the view is not held by a shared pointer"},
  };
  Transaction::begin();
  Transaction::setCompletionBlock(block("empty"));
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_FALSE(addAnimation(c.target, c.animation, "k"));
    ASSERT_EQ(log.lines().size(), 1u);
    // rfind at position 0 checks that the line starts with the expected text, allowing anything
    // after it.
    EXPECT_EQ(log.lines()[0].rfind(c.line, 0), 0u) << log.lines()[0];
  }
  // A transaction whose animations were all refused still completes, once pending tasks run.
  Transaction::commit();
  EXPECT_TRUE(activeAnimations().empty());
  loop->runPending();
  EXPECT_EQ(events, Strings{"empty at 0.00"});
}

TEST_F(LayerAnimationTest, UnfittingKeyTimesAndTimingFunctionsAreUsedWithALogLine) {
  auto view = makeView(Rect(0, 0, 10, 10));
  // Two key times for three values fall back to even spacing, and one timing function for two
  // segments leaves the second linear, so 0.75 is halfway from 0.5 to 1.
  auto fade = keyframes("opacity", {0, 0.5, 1}, {0, 1});
  fade.timingFunctions = {kA};
  LogCapture log;
  ASSERT_TRUE(addAnimation(*view, fade, "fade"));
  EXPECT_TRUE(log.contains("Animation: key times of \"fade\" do not fit its values; spacing the values evenly"));
  EXPECT_TRUE(log.contains("Animation: \"fade\" has 1 timing functions for 2 segments"));
  loop->advance(0.75);
  EXPECT_NEAR(view->presentation().alpha, 0.75, 1e-9) << "even spacing, the second segment linear";
}

// The keyframe fade holds 0.5 for 10 s. A view animation started after it shows over it from the
// model's alpha 1. Once that animation ends, the fade again shows over the new model alpha 0.
TEST_F(LayerAnimationTest, KeyframesApplyOverViewAnimationsStartedEarlierAndUnderLaterOnes) {
  auto view = makeView(Rect(0, 0, 10, 10));
  auto fade = keyframes("opacity", {0.5, 0.5}, {}, 10);
  ASSERT_TRUE(addAnimation(*view, fade, "fade"));
  EXPECT_EQ(view->presentation().alpha, 0.5);
  platform::animation::animate(1.0, 0, {}, [&] { view->setAlpha(0); }, nullptr);
  EXPECT_EQ(view->presentation().alpha, 1) << "the later view animation starts from the model's alpha";
  loop->advance(1);
  EXPECT_EQ(view->presentation().alpha, 0.5);
}

// In both cases the animation holds the view until its end at 1 s and then lets it go, even when
// it would otherwise stay on the view.
TEST_F(LayerAnimationTest, AnAnimationKeepsItsViewAliveUntilItsEndButNoLonger) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held after its end" : "removed at its end");
    auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
    const View* address = view.get();
    std::weak_ptr<View> weak = view;
    auto fade = keyframes("opacity", {1, 0}, {});
    fade.fillMode = FillMode::forwards;
    fade.isRemovedOnCompletion = !held;
    ASSERT_TRUE(addAnimation(*view, fade, "fade"));
    view.reset();
    loop->advance(0.5);
    EXPECT_FALSE(weak.expired());
    loop->advance(0.5);
    EXPECT_TRUE(weak.expired());
    // A new view that happens to get the freed view's address starts without its animations.
    auto next = std::make_shared<View>(Rect(0, 0, 10, 10));
    // Checked only when the allocator happens to reuse the address.
    if (next.get() == address) {
      EXPECT_TRUE(animationKeys(*next).empty());
      EXPECT_EQ(next->presentation().alpha, 1);
    }
    EXPECT_TRUE(activeAnimations().empty());
  }
}

// Removal before the end releases the view at once, and the later tick finds nothing left.
TEST_F(LayerAnimationTest, RemovingAnAnimationBeforeItsEndLetsItsViewGoAtOnce) {
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "removeAllAnimations" : "removeAnimation");
    auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
    std::weak_ptr<View> weak = view;
    ASSERT_TRUE(addAnimation(*view, keyframes("opacity", {1, 0}, {}), "fade"));
    if (all) {
      removeAllAnimations(*view);
    } else {
      removeAnimation(*view, "fade");
    }
    view.reset();
    EXPECT_TRUE(weak.expired());
    loop->advance(1.0);
    EXPECT_TRUE(activeAnimations().empty());
  }
}

}  // namespace otvtest
