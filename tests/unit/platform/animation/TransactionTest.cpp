/*
 * Checks how transactions group animations. A completion block set between begin and commit runs
 * once, after every animation added in that span has ended, whether it came from addAnimation or
 * from animate. Tests move virtual time with the fixture's loop and read `events`, where block and
 * completion record a name and the time they ran. Nested transactions each wait for what was added
 * within them, and misuse is logged rather than dropped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Animation/KeyframeAnimation.h"
#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Animation/Transaction.h"
#include "Platform/Animation/ViewAnimation.h"
#include "Platform/Runtime/Log.h"
#include "unit/platform/animation/AnimationFixture.h"

namespace otvtest {

using platform::animation::addAnimation;
using platform::animation::animate;
using platform::animation::KeyframeAnimation;
using platform::animation::removeAllAnimations;
using platform::animation::Transaction;
using platform::runtime::LogCapture;
using platform::ui::Rect;
using Strings = std::vector<std::string>;

namespace {
class TransactionTest : public AnimationFixture {};

// An opacity fade from 1 to 0 lasting `duration` seconds, which each test adds under its own key.
KeyframeAnimation fade(double duration) { return keyframes("opacity", {1, 0}, {}, duration); }
}  // namespace

TEST_F(TransactionTest, CompletionRunsOnceAfterTheLastAnimationOfAnyKind) {
  auto view = makeView(Rect(0, 0, 10, 10));
  Transaction::begin();
  Transaction::setCompletionBlock(block("replaced"));
  // The second setCompletionBlock replaces the first, so "replaced" never shows up in events.
  Transaction::setCompletionBlock(block("done"));
  ASSERT_TRUE(addAnimation(*view, fade(0.5), "a"));
  animate(0.5, 1.0, {}, [&] { view->setFrame(Rect(1, 1, 10, 10)); }, completion("view"));
  ASSERT_TRUE(addAnimation(*view, fade(1.0), "b"));
  Transaction::commit();
  // This 3-second fade is added after commit, so it is outside the transaction and must not delay
  // "done".
  ASSERT_TRUE(addAnimation(*view, fade(3.0), "after the commit"));

  loop->advance(1.0);
  EXPECT_TRUE(events.empty());
  // At 1.5 the last member ends: animate's 0.5 delay plus 1.0 duration, while fade b ended at 1.0.
  // The view completion is recorded before the transaction block.
  loop->advance(0.5);
  EXPECT_EQ(events, (Strings{"view at 1.50 finished", "done at 1.50"}));
  // Passing the 3-second fade adds nothing, because the block runs only once.
  loop->advance(5);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(TransactionTest, WithNothingLeftAtCommitTheCompletionIsPosted) {
  auto view = makeView(Rect(0, 0, 10, 10));
  struct Case {
    const char* name;
    bool addAndRemove;
  };
  // Both cases have no animation left at commit. The block is posted rather than run inside
  // commit, so it appears only after runPending, with time still at 0.
  for (const Case c : {Case{"empty", false}, Case{"all removed before commit", true}}) {
    Transaction::begin();
    Transaction::setCompletionBlock(block(c.name));
    if (c.addAndRemove) {
      ASSERT_TRUE(addAnimation(*view, fade(1), "a"));
      removeAllAnimations(*view);
    }
    Transaction::commit();
    EXPECT_TRUE(events.empty()) << c.name;
    loop->runPending();
    EXPECT_EQ(events, Strings{std::string(c.name) + " at 0.00"});
    events.clear();
  }
}

TEST_F(TransactionTest, NestedTransactionsEachWaitForWhatWasAddedWithinThem) {
  auto view = makeView(Rect(0, 0, 10, 10));
  Transaction::begin();
  Transaction::setCompletionBlock(block("outer"));
  ASSERT_TRUE(addAnimation(*view, fade(0.5), "a"));
  Transaction::begin();
  Transaction::setCompletionBlock(block("inner"));
  ASSERT_TRUE(addAnimation(*view, fade(1.0), "b"));
  Transaction::commit();
  // Animation c is added to the outer transaction after the inner one commits and ends at 0.25.
  // The outer transaction still waits for b, which was added inside the nested span.
  ASSERT_TRUE(addAnimation(*view, fade(0.25), "c"));
  Transaction::commit();
  loop->advance(2);
  // Both transactions end when b ends at 1.0, and the inner block runs before the outer one.
  EXPECT_EQ(events, (Strings{"inner at 1.00", "outer at 1.00"}));
}

TEST_F(TransactionTest, RemovalEndsItAtOnce) {
  auto view = makeView(Rect(0, 0, 10, 10));
  auto other = makeView(Rect(0, 0, 10, 10));
  Transaction::begin();
  Transaction::setCompletionBlock(block("done"));
  ASSERT_TRUE(addAnimation(*view, fade(1), "a"));
  animate(1, 0, {}, [&] { other->setAlpha(0); }, completion("view"));
  Transaction::commit();
  loop->advance(0.5);
  // Cutting the view's fade leaves the other view's animation running, so nothing completes yet.
  removeAllAnimations(*view);
  EXPECT_TRUE(events.empty());
  removeAllAnimations(*other);
  // Removing the last running member ends the transaction inside this call: its completion reports
  // cut at 0.5, and the block follows without any further advance.
  EXPECT_EQ(events, (Strings{"view at 0.50 cut", "done at 0.50"}));
}

TEST_F(TransactionTest, MisuseIsLoggedAndLosesNothing) {
  LogCapture log;
  // A commit with nothing open only logs.
  Transaction::commit();
  EXPECT_TRUE(log.contains("Transaction: commit with no open transaction"));
  Transaction::setCompletionBlock(block("stray"));
  EXPECT_TRUE(log.contains("Transaction: completion block set with no open transaction; it runs on the main loop"));
  EXPECT_TRUE(events.empty());
  // A block set outside a transaction is not lost: it is posted and runs on the next runPending,
  // at time 0.
  loop->runPending();
  EXPECT_EQ(events, Strings{"stray at 0.00"});
}

}  // namespace otvtest
