/*
 * Checks animate, which records the property changes made in its block. The view's model values
 * change at once, while its presentation moves toward them over the duration along a curve, and a
 * completion reports either finished or cut. Time comes from the fixture's manual loop: advance
 * moves the clock and ends animations that are due, while runPending only runs posted work.
 * activeAnimations exposes each view's records so tests can check start values and begin times,
 * and removeAllAnimations ends a view's records at once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Animation/AnimationRecord.h"
#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Animation/TimingFunction.h"
#include "Platform/Animation/ViewAnimation.h"
#include "Platform/Runtime/Log.h"
#include "unit/platform/animation/AnimationFixture.h"

namespace otvtest {

using platform::animation::activeAnimations;
using platform::animation::animate;
using platform::animation::removeAllAnimations;
using platform::animation::TimingFunction;
using platform::animation::ViewAnimationCurve;
using platform::animation::ViewAnimationOptions;
using platform::runtime::LogCapture;
using platform::ui::Rect;
using platform::ui::View;
using Strings = std::vector<std::string>;

namespace {
class ViewAnimationTest : public AnimationFixture {};

// The default curve's value at elapsed fraction t, used to predict what presentation shows when no
// curve option is given.
double ease(double t) { return TimingFunction::easeInEaseOut().evaluate(t); }
}  // namespace

TEST_F(ViewAnimationTest, ModelChangesAtOnceWhilePresentationMovesOnTheDefaultCurve) {
  auto view = makeView(Rect(0, 0, 100, 50));
  animate(1.0, 0, {}, [&] {
    view->setFrame(Rect(200, 100, 50, 50));
    view->setAlpha(0);
  }, completion("move"));

  EXPECT_EQ(view->frame(), Rect(200, 100, 50, 50));
  EXPECT_EQ(view->alpha(), 0);
  struct Step {
    double at;
    double t;  // elapsed fraction; the shown values follow ease(t)
  };
  // Each `at` is an absolute time, and advancing by its distance from now keeps the steps
  // independent. With a duration of 1.0, the elapsed fraction equals the time.
  for (const Step step : {Step{0, 0}, Step{0.25, 0.25}, Step{0.5, 0.5}, Step{0.9, 0.9}}) {
    loop->advance(step.at - loop->now());
    const auto shown = view->presentation();
    const double e = ease(step.t);
    EXPECT_NEAR(shown.frame.minX(), 200 * e, 1e-9) << step.at;
    EXPECT_NEAR(shown.frame.minY(), 100 * e, 1e-9) << step.at;
    // Width runs from 100 down to 50, so the shown width is 100 minus 50 times the eased fraction.
    EXPECT_NEAR(shown.frame.width(), 100 - 50 * e, 1e-9) << step.at;
    EXPECT_NEAR(shown.alpha, 1 - e, 1e-9) << step.at;
    EXPECT_TRUE(events.empty());
  }
  // Going from 0.9 to 1.0 reaches the end exactly. Only then does the completion run and the
  // presentation settle on the model.
  loop->advance(0.1);
  EXPECT_EQ(events, Strings{"move at 1.00 finished"});
  EXPECT_EQ(view->presentation().frame, view->frame());
  EXPECT_EQ(view->presentation().alpha, 0);
  EXPECT_TRUE(activeAnimations(*view).empty());
  loop->advance(5);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(ViewAnimationTest, DelayAndCurveOptions) {
  auto view = makeView(Rect(0, 0, 10, 10));
  // With a 1.0 delay and a 2.0 linear duration, the change runs from time 1.0 to time 3.0.
  animate(2.0, 1.0, ViewAnimationOptions{ViewAnimationCurve::linear}, [&] { view->setAlpha(0); }, completion("fade"));
  loop->advance(0.5);
  EXPECT_EQ(view->presentation().alpha, 1) << "the start value shows during the delay";
  loop->advance(1.0);  // half a second into the animation: a quarter of the change, linearly
  EXPECT_NEAR(view->presentation().alpha, 0.75, 1e-9);
  // At 2.99 there is 0.01 left, so nothing has completed yet.
  loop->advance(1.49);
  EXPECT_TRUE(events.empty());
  loop->advance(0.01);
  EXPECT_EQ(events, Strings{"fade at 3.00 finished"});
}

TEST_F(ViewAnimationTest, ASecondAnimationStartsFromWhatIsShownAndNeitherCutsTheOtherShort) {
  auto view = makeView(Rect(0, 0, 10, 10));
  view->setAlpha(0);
  animate(1.0, 0, {}, [&] { view->setAlpha(1); }, completion("in"));
  loop->advance(0.5);
  // The fade-in is exactly halfway at 0.5, and this is the alpha shown then.
  const double shownAtHalf = ease(0.5);
  animate(1.0, 0, {}, [&] { view->setAlpha(0); }, completion("out"));
  EXPECT_NEAR(view->presentation().alpha, shownAtHalf, 1e-9);
  const auto records = activeAnimations(*view);
  ASSERT_EQ(records.size(), 2u);
  // The second record starts from the shown value, not from the model alpha of 1, and begins at
  // the current time.
  EXPECT_EQ(records[1].values, (std::vector<double>{shownAtHalf, 0}));
  EXPECT_EQ(records[1].beginTime, 0.5);

  loop->advance(0.5);
  // At 1.0 the first animation is over and the second is half done: its start value times the
  // share of the curve still to go.
  EXPECT_NEAR(view->presentation().alpha, shownAtHalf * (1 - ease(0.5)), 1e-9);
  // The first still reports finished even though the second changed alpha, so neither animation
  // cuts the other.
  EXPECT_EQ(events, Strings{"in at 1.00 finished"});
  loop->advance(0.5);
  EXPECT_EQ(events, (Strings{"in at 1.00 finished", "out at 1.50 finished"}));
  EXPECT_EQ(view->presentation().alpha, 0);
}

TEST_F(ViewAnimationTest, CompletionsRunOnceInTimeOrderAndSameTimeOnesInStartOrder) {
  auto view = makeView(Rect(0, 0, 10, 10));
  struct Start {
    const char* name;
    double duration;
    double delay;
  };
  // End times are a at 1.0, b at 0.5, c at 1.0 (0.5 delay plus 0.5) and d at 0 with zero length.
  // Each block halves alpha.
  for (const Start s : {Start{"a", 1.0, 0}, Start{"b", 0.5, 0}, Start{"c", 0.5, 0.5}, Start{"d", 0, 0}}) {
    animate(s.duration, s.delay, {}, [&] { view->setAlpha(view->alpha() / 2); }, completion(s.name));
  }
  EXPECT_TRUE(events.empty()) << "completions never run inside the call that starts the animation";
  loop->runPending();
  EXPECT_TRUE(events.empty()) << "only advancing the clock ends animations";
  // An advance of zero still ends the zero-length d.
  loop->advance(0);
  EXPECT_EQ(events, Strings{"d at 0.00 finished"});
  loop->advance(3);
  // a and c both end at 1.0 and come in the order they were started.
  EXPECT_EQ(events, (Strings{"d at 0.00 finished", "b at 0.50 finished", "a at 1.00 finished", "c at 1.00 finished"}));
}

TEST_F(ViewAnimationTest, CompletionRunsWhenNothingChangedAndKeepsALeavingViewAlive) {
  auto parent = makeView(Rect(0, 0, 300, 300));
  auto child = std::make_shared<View>(Rect(0, 0, 10, 10));
  std::weak_ptr<View> weakChild = child;
  parent->addSubview(child);
  // From here on, only the parent's addSubview keeps the child alive.
  child.reset();

  // An empty block still gets its completion after the full duration.
  animate(1.0, 0, {}, [] {}, completion("nothing"));
  animate(1.0, 0, {}, [&] { weakChild.lock()->setFrame(Rect(50, 50, 10, 10)); }, completion("leaving"));
  // Leaving its parent would free the child, but the pending animation still holds it.
  weakChild.lock()->removeFromSuperview();
  EXPECT_FALSE(weakChild.expired()) << "the pending animation holds the view";

  loop->advance(0.5);
  EXPECT_NEAR(weakChild.lock()->presentation().frame.minX(), 50 * ease(0.5), 1e-9);
  loop->advance(0.5);
  EXPECT_EQ(events, (Strings{"nothing at 1.00 finished", "leaving at 1.00 finished"}));
  // Once its completion has run, the record's hold on the view was the last owner and is gone.
  EXPECT_TRUE(weakChild.expired()) << "freed once its completion has run";
}

TEST_F(ViewAnimationTest, AChangeOutsideABlockShowsAtOnceButTheCompletionStillRunsOnTime) {
  auto view = makeView(Rect(0, 0, 100, 100));
  animate(1.0, 0, {}, [&] { view->setFrame(Rect(100, 0, 100, 100)); }, completion("slide"));
  loop->advance(0.5);
  // A set outside any block jumps the presentation to the new frame. The running record stays but
  // is marked superseded.
  view->setFrame(Rect(-100, 0, 100, 100));
  EXPECT_EQ(view->presentation().frame, Rect(-100, 0, 100, 100));
  ASSERT_EQ(activeAnimations(*view).size(), 1u);
  EXPECT_TRUE(activeAnimations(*view)[0].isSuperseded);
  // A new animation of the jumped view starts from the jump.
  animate(1.0, 0, {}, [&] { view->setCenter({50, 50}); }, completion("back"));
  // setCenter keeps the size, so a centre of (50,50) with a 100 by 100 size gives origin (0,0).
  // The start frame is the jumped one.
  EXPECT_EQ(activeAnimations(*view)[1].frames, (std::vector<Rect>{Rect(-100, 0, 100, 100), Rect(0, 0, 100, 100)}));
  loop->advance(0.5);
  // The superseded slide still reports finished at its own end, 1.0.
  EXPECT_EQ(events, Strings{"slide at 1.00 finished"});
  EXPECT_NEAR(view->presentation().frame.minX(), -100 + 100 * ease(0.5), 1e-9);
}

TEST_F(ViewAnimationTest, RemovingAllAnimationsRunsTheirCompletionsAtOnceNotFinished) {
  auto view = makeView(Rect(0, 0, 10, 10));
  auto other = makeView(Rect(0, 0, 10, 10));
  animate(1.0, 0, {}, [&] { view->setAlpha(0); }, completion("first"));
  // This block touches both views. Removing view's animations cuts its completion, while other's
  // part keeps moving.
  animate(2.0, 0, {}, [&] {
    view->setFrame(Rect(5, 5, 10, 10));
    other->setFrame(Rect(5, 5, 10, 10));
  }, completion("second"));
  animate(1.0, 0, {}, [&] { other->setAlpha(0); }, completion("other"));
  loop->advance(0.5);

  removeAllAnimations(*view);
  // Both completions run inside removeAllAnimations, in start order, reporting cut at 0.5.
  EXPECT_EQ(events, (Strings{"first at 0.50 cut", "second at 0.50 cut"}));
  EXPECT_EQ(view->presentation().frame, view->frame());
  EXPECT_EQ(view->presentation().alpha, 0);
  EXPECT_TRUE(activeAnimations(*view).empty());
  EXPECT_LT(other->presentation().frame.minX(), 5) << "the other view's share keeps moving";

  loop->advance(3);
  // "second" already reported, so its part on other ending at 2.0 adds no event. Only other's own
  // fade finishes, at 1.0.
  EXPECT_EQ(events, (Strings{"first at 0.50 cut", "second at 0.50 cut", "other at 1.00 finished"}));
}

TEST_F(ViewAnimationTest, ACompletionMayStartTheNextStepAndRemovalMayComeFromACompletion) {
  auto view = makeView(Rect(0, 0, 10, 10));
  // This completion starts step 2 and then removes everything on the view, so step 2 is cut at 1.0
  // from inside step 1's completion.
  animate(1.0, 0, {}, [&] { view->setAlpha(0.5); }, [&](bool) {
    events.push_back("step 1");
    animate(1.0, 0, {}, [&] { view->setAlpha(1); }, completion("step 2"));
    removeAllAnimations(*view);
  });
  loop->advance(1);
  EXPECT_EQ(events, (Strings{"step 1", "step 2 at 1.00 cut"}));
  // A cut leaves the model value showing: the alpha of step 2's block.
  EXPECT_EQ(view->presentation().alpha, 1);
}

TEST_F(ViewAnimationTest, BadArgumentsAndViewsNotHeldBySharedPointersStillComplete) {
  LogCapture log;
  View standalone(Rect(0, 0, 10, 10));
  // The negative duration and the NaN delay are each logged and replaced by 0. The view on the
  // stack gets its change with no animation, yet its completion still runs.
  animate(-1.0, std::numeric_limits<double>::quiet_NaN(), {}, [&] { standalone.setAlpha(0.25); },
          completion("odd"));
  EXPECT_EQ(standalone.alpha(), 0.25);
  EXPECT_EQ(standalone.presentation().alpha, 0.25);
  EXPECT_TRUE(log.contains("Animation: duration is negative or not a finite number; using 0"));
  EXPECT_TRUE(log.contains("Animation: delay is negative or not a finite number; using 0"));
  EXPECT_TRUE(log.contains("Animation: a view not held by a shared pointer changes without animation"));
  // As with d above, the zero-length completion waits for an advance of the clock.
  loop->advance(0);
  EXPECT_EQ(events, Strings{"odd at 0.00 finished"});
}

TEST_F(ViewAnimationTest, NestedBlocksAnimateTheirOwnChangesWithTheirOwnTiming) {
  auto outer = makeView(Rect(0, 0, 10, 10));
  auto inner = makeView(Rect(0, 0, 10, 10));
  // The inner block keeps its own 1.0 duration. At 0.5, linearly, the outer shows 1 - 0.25 = 0.75
  // and the inner 1 - 0.5 = 0.5.
  animate(2.0, 0, ViewAnimationOptions{ViewAnimationCurve::linear}, [&] {
    outer->setAlpha(0);
    animate(1.0, 0, ViewAnimationOptions{ViewAnimationCurve::linear}, [&] { inner->setAlpha(0); }, completion("inner"));
  }, completion("outer"));
  loop->advance(0.5);
  EXPECT_NEAR(outer->presentation().alpha, 0.75, 1e-9);
  EXPECT_NEAR(inner->presentation().alpha, 0.5, 1e-9);
  loop->advance(2);
  EXPECT_EQ(events, (Strings{"inner at 1.00 finished", "outer at 2.00 finished"}));
}

}  // namespace otvtest
