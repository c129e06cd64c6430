/*
 * Exercises the player controls layer against a FakePlayerEngine, with a run loop whose advance()
 * moves animation and timer time forward. The fixture gives the layer the engine and has its
 * animations tracked, so shownAlpha() can read alpha part-way through a fade. notify() feeds
 * player states in as the player view would, and tap() calls the full-screen tap action directly.
 * The tests cover the subviews the layer builds and their frames, and what each state shows. They
 * also cover the fade-in, auto-hide timer and fade-out driven by taps, the buttons' calls into the
 * engine, the live badge, logging, and removal of the tap recogniser and timer.
 */
#include "Services/PlayerEngine/Layers/OTVPlayerControlsLayerView.h"

#include <gtest/gtest.h>

#include "FakePlayerEngine.h"
#include "PlayerEngineFixture.h"
#include "Platform/UI/ImageNamed.h"
#include "Platform/UI/SendTap.h"
#include "support/InertPlayerView.h"

namespace otvtest {
namespace {

using otv::OTVPlayerControlsLayerView;
using otv::OTVPlayerState;
using platform::ui::Rect;
using S = OTVPlayerState;

// Compares two images pixel by pixel, and any difference in pixel size fails at once. The button
// exposes only its image, so this is how the test tells which named icon the play/pause button
// holds.
bool samePixels(const platform::ui::Image& a, const platform::ui::Image& b) {
  if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
  for (int y = 0; y < a.pixelHeight(); ++y) {
    for (int x = 0; x < a.pixelWidth(); ++x) {
      if (a.pixelAt(x, y) != b.pixelAt(x, y)) return false;
    }
  }
  return true;
}

class OTVPlayerControlsLayerViewTest : public PlayerEngineFixture {
 protected:
  OTVPlayerControlsLayerViewTest() {
    // Taps and button presses read the engine's state, and with no engine they do nothing (see the
    // tests ending with setPlayerEngine({})), so the engine is set before any test runs.
    layer->setPlayerEngine(engine);
    // Lets loop->advance step this layer's animations; any layer made later in a test needs its
    // own call.
    tracksAnimationsOf(layer);
  }

  // Hands the state straight to the layer's player-view callback; playerView only serves as the
  // reporting view.
  void notify(S state) { layer->playerView(*playerView, state); }
  // A null sender is enough: the tests show the layer reacts to the tap without it.
  void tap() { layer->onFullScreenTapAction(nullptr); }
  // Reads the presentation alpha, so values strictly between 0 and 1 show up during a fade.
  double shownAlpha() const { return layer->presentation().alpha; }

  // "pause", "play" or "none": the icon the play/pause button shows.
  std::string playPauseIcon() const {
    const auto& image = layer->playPauseButton()->image();
    if (!image) return "none";
    // Only the two known icons are tried; any other image gives "other", which no expectation
    // accepts.
    for (const char* name : {"ic_pause_white", "ic_play_arrow_white"}) {
      const auto icon = platform::ui::imageNamed(name);
      if (icon && samePixels(*image, *icon)) return name == std::string("ic_pause_white") ? "pause" : "play";
    }
    return "other";
  }

  std::shared_ptr<FakePlayerEngine> engine = std::make_shared<FakePlayerEngine>();
  // A 320 by 180 frame; the subview frames in the first test are worked out from it.
  std::shared_ptr<OTVPlayerControlsLayerView> layer = std::make_shared<OTVPlayerControlsLayerView>(Rect(0, 0, 320, 180));
  std::shared_ptr<otv::OTVPlayerView> playerView = std::make_shared<InertPlayerView>();
};

TEST_F(OTVPlayerControlsLayerViewTest, NewLayerIsInvisibleWithItsBarAlongTheBottom) {
  // Alpha starts at 0 even though the layer counts itself as shown, which is why a tap while
  // playing first "hides" it (LayerMadeWhileThePlayerPlaysNeedsTwoTapsToShow).
  EXPECT_EQ(layer->alpha(), 0);
  EXPECT_FALSE(layer->isPlayingAnimationForHiddingControls());
  EXPECT_FALSE(layer->hasTimerForHidding());
  const auto& subviews = layer->subviews();
  // Order matters: the indicator is lowest, under the bar, the buttons and the badge.
  ASSERT_EQ(subviews.size(), 5u);
  EXPECT_EQ(subviews[0], layer->loadingIndicatorView());
  EXPECT_EQ(subviews[1], layer->backgroundView());
  EXPECT_EQ(subviews[2], layer->playPauseButton());
  EXPECT_EQ(subviews[3], layer->stopButton());
  EXPECT_EQ(subviews[4], layer->liveLabel());
  // Indicator centred: (320 - 20) / 2 = 150 and (180 - 20) / 2 = 80.
  EXPECT_EQ(layer->loadingIndicatorView()->frame(), Rect(150, 80, 20, 20));
  // A full-width bar 48 high along the bottom: 180 - 48 = 132.
  EXPECT_EQ(layer->backgroundView()->frame(), Rect(0, 132, 320, 48));
  EXPECT_EQ(layer->backgroundView()->alpha(), 0.5);
  EXPECT_EQ(layer->playPauseButton()->frame(), Rect(0, 132, 48, 48));
  // The stop button starts where the 48-wide play/pause button ends.
  EXPECT_EQ(layer->stopButton()->frame(), Rect(48, 132, 48, 48));
  // The badge is centred in the bar, 132 + (48 - 18) / 2 = 147, and ends at 305, 15 short of the
  // right edge.
  EXPECT_EQ(layer->liveLabel()->frame(), Rect(269, 147, 36, 18));
  EXPECT_EQ(layer->liveLabel()->text(), "LIVE");
  EXPECT_EQ(layer->liveLabel()->backgroundColor(), platform::ui::Color::red());
  EXPECT_TRUE(layer->liveLabel()->isHidden());
  EXPECT_FALSE(layer->backgroundView()->isHidden());
  EXPECT_FALSE(layer->playPauseButton()->isHidden());
  EXPECT_EQ(playPauseIcon(), "play");
  EXPECT_FALSE(layer->loadingIndicatorView()->isAnimating());
}

TEST_F(OTVPlayerControlsLayerViewTest, EachPlayerStateShowsItsControlsAndDecidesTheFade) {
  struct Case {
    S state;
    bool indicator;
    bool bar;  // the bar and both buttons
    const char* icon;
    double alphaAfterHalfSecond;
    bool hideScheduled;
  };
  // Buffering, ready and paused fade the layer in to alpha 1 within 0.5 s. Playing and stopped
  // leave it at 0 and schedule the hide instead. Only ready and playing switch the icon to pause,
  // only buffering starts the spinner, and buffering and stopped hide the bar with its buttons.
  const Case cases[] = {
      {S::buffering, true, false, "play", 1, false},
      {S::ready, false, true, "pause", 1, false},
      {S::playing, false, true, "pause", 0, true},
      {S::paused, false, true, "play", 1, false},
      {S::stopped, false, false, "play", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(otv::caseName(c.state));
    // A fresh layer per case, so one case's fade or timer cannot leak into the next.
    auto fresh = std::make_shared<OTVPlayerControlsLayerView>(Rect(0, 0, 320, 180));
    tracksAnimationsOf(fresh);
    // Replacing the fixture's layer makes notify() and playPauseIcon() act on the new one; it has
    // no engine, and these checks need none.
    layer = fresh;
    notify(c.state);
    EXPECT_EQ(layer->loadingIndicatorView()->isAnimating(), c.indicator);
    EXPECT_EQ(!layer->backgroundView()->isHidden(), c.bar);
    EXPECT_EQ(!layer->playPauseButton()->isHidden(), c.bar);
    EXPECT_EQ(!layer->stopButton()->isHidden(), c.bar);
    EXPECT_EQ(playPauseIcon(), c.icon);
    // Half a second is the fade-in length, so alpha 1 here means the fade has ended.
    loop->advance(0.5);
    EXPECT_EQ(shownAlpha(), c.alphaAfterHalfSecond);
    EXPECT_EQ(layer->hasTimerForHidding(), c.hideScheduled);
    EXPECT_TRUE(layer->liveLabel()->isHidden());
  }
}

TEST_F(OTVPlayerControlsLayerViewTest, UnknownFadesInWithoutTouchingTheSubviews) {
  notify(S::buffering);
  // Unknown leaves the spinner and the hidden bar as buffering set them, yet it still fades in and
  // schedules no hide.
  notify(S::unknown);
  EXPECT_TRUE(layer->loadingIndicatorView()->isAnimating());
  EXPECT_TRUE(layer->backgroundView()->isHidden());
  loop->advance(0.5);
  EXPECT_EQ(shownAlpha(), 1);
  EXPECT_FALSE(layer->hasTimerForHidding());
}

TEST_F(OTVPlayerControlsLayerViewTest, FadeAndTimerMachineFollowsTapsWhilePlaying) {
  // Taps look at the engine's state rather than the last state notified, so this is what makes the
  // taps below act.
  engine->state = S::playing;
  // Paused fades the layer in first, so the playing state below starts from fully shown controls.
  notify(S::paused);
  loop->advance(0.5);
  ASSERT_EQ(shownAlpha(), 1);

  // Playing: hidden 3.0 s later over 1.0 s.
  notify(S::playing);
  // At 2.9 s the 3.0 s timer has not fired; the next 0.1 s fires it and starts the 1.0 s fade-out.
  loop->advance(2.9);
  EXPECT_EQ(shownAlpha(), 1);
  loop->advance(0.1);
  EXPECT_TRUE(layer->isPlayingAnimationForHiddingControls());
  loop->advance(0.5);
  EXPECT_GT(shownAlpha(), 0);
  EXPECT_LT(shownAlpha(), 1);
  loop->advance(0.5);
  EXPECT_EQ(shownAlpha(), 0);

  // A tap on hidden controls fades them in over 0.5 s, and 3.0 s after that they go again.
  tap();
  EXPECT_FALSE(layer->isPlayingAnimationForHiddingControls());
  loop->advance(0.25);
  EXPECT_GT(shownAlpha(), 0);
  EXPECT_LT(shownAlpha(), 1);
  EXPECT_FALSE(layer->hasTimerForHidding());
  loop->advance(0.25);
  EXPECT_EQ(shownAlpha(), 1);
  EXPECT_TRUE(layer->hasTimerForHidding());
  // 3.0 s after the fade-in ended, the timer fires again.
  loop->advance(3.0);
  EXPECT_TRUE(layer->isPlayingAnimationForHiddingControls());
  loop->advance(1.0);
  EXPECT_EQ(shownAlpha(), 0);

  // A tap on shown controls hides them at once, with no timer left.
  tap();
  loop->advance(0.5);
  ASSERT_EQ(shownAlpha(), 1);
  tap();
  EXPECT_TRUE(layer->isPlayingAnimationForHiddingControls());
  EXPECT_FALSE(layer->hasTimerForHidding());
  loop->advance(1.0);
  EXPECT_EQ(shownAlpha(), 0);
}

TEST_F(OTVPlayerControlsLayerViewTest, TapsChangeNothingUnlessThePlayerPlays) {
  // Every state except playing: a tap leaves alpha at 0 and starts no fade.
  for (const S state : {S::unknown, S::buffering, S::ready, S::paused, S::stopped}) {
    SCOPED_TRACE(otv::caseName(state));
    engine->state = state;
    tap();
    loop->advance(1.0);
    EXPECT_EQ(shownAlpha(), 0);
    EXPECT_FALSE(layer->isPlayingAnimationForHiddingControls());
  }
  // With no engine there is no state to check, and a tap likewise does nothing.
  layer->setPlayerEngine({});
  tap();
  EXPECT_FALSE(layer->isPlayingAnimationForHiddingControls());
}

TEST_F(OTVPlayerControlsLayerViewTest, LayerMadeWhileThePlayerPlaysNeedsTwoTapsToShow) {
  engine->state = S::playing;
  tap();  // the layer counts as shown: this tap "hides" it, with no visible change
  EXPECT_TRUE(layer->isPlayingAnimationForHiddingControls());
  loop->advance(1.0);
  EXPECT_EQ(shownAlpha(), 0);
  // Only this second tap finds the layer counted as hidden, so it fades it in.
  tap();
  loop->advance(0.5);
  EXPECT_EQ(shownAlpha(), 1);
}

TEST_F(OTVPlayerControlsLayerViewTest, StatesThatKeepTheControlsCancelAScheduledHide) {
  for (const S state : {S::unknown, S::buffering, S::ready, S::paused}) {
    SCOPED_TRACE(otv::caseName(state));
    // Each round enters playing first, so there is a timer to cancel.
    notify(S::playing);
    ASSERT_TRUE(layer->hasTimerForHidding());
    notify(state);
    EXPECT_FALSE(layer->hasTimerForHidding());
    // Five seconds is past the 3.0 s timer plus the 1.0 s fade, so alpha 1 shows that no hide ran.
    loop->advance(5);
    EXPECT_EQ(shownAlpha(), 1);
  }
}

TEST_F(OTVPlayerControlsLayerViewTest, InterruptedAutoHidingFadeInStillSchedulesTheHide) {
  engine->state = S::playing;
  // Stopped schedules the hide with alpha already 0, so 4.0 s (3.0 s timer plus 1.0 s fade) leaves
  // the layer counted as hidden.
  notify(S::stopped);
  loop->advance(4.0);  // hidden by the stopped state's timer
  ASSERT_TRUE(layer->isPlayingAnimationForHiddingControls());
  tap();  // fade in, to hide by timer
  loop->advance(0.2);
  notify(S::playing);  // restarts the timer, leaves the fade running
  // A play-time report lands mid-fade; the checks below show it disturbs neither the fade nor the
  // new timer.
  layer->playerView(*playerView, 1.5f);
  // 0.2 s plus 0.3 s completes the 0.5 s fade-in.
  loop->advance(0.3);
  EXPECT_EQ(shownAlpha(), 1);
  EXPECT_TRUE(layer->hasTimerForHidding());
  tap();  // fade out at once: the fade-in it cuts short had asked for a hide
  EXPECT_TRUE(layer->isPlayingAnimationForHiddingControls());
  loop->advance(1.0);
  EXPECT_EQ(shownAlpha(), 0);
}

TEST_F(OTVPlayerControlsLayerViewTest, ButtonsDriveTheEngineByItsState) {
  struct Case {
    S state;
    const char* playPause;
  };
  // Only playing makes play/pause ask for pause; every other state, stopped and unknown included,
  // asks the engine to play. Stop calls stop in every state.
  const Case cases[] = {{S::playing, "pause"}, {S::unknown, "play"}, {S::buffering, "play"},
                        {S::ready, "play"},    {S::paused, "play"},  {S::stopped, "play"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(otv::caseName(c.state));
    engine->calls.clear();
    engine->state = c.state;
    layer->playPauseButton()->sendTouchUpInside();
    layer->stopButton()->sendTouchUpInside();
    EXPECT_EQ(engine->calls, (std::vector<std::string>{c.playPause, "stop"}));
  }
  engine->calls.clear();
  // With no engine neither button calls anything, so the old fake's call list stays empty.
  layer->setPlayerEngine({});
  layer->playPauseButton()->sendTouchUpInside();
  layer->stopButton()->sendTouchUpInside();
  EXPECT_TRUE(engine->calls.empty());
}

TEST_F(OTVPlayerControlsLayerViewTest, LiveBadgeFollowsIsLiveInEveryState) {
  // The badge ignores state: once live is set it stays shown through every notification, and
  // clearing the flag hides it at once with no notification.
  layer->setIsLive(true);
  for (const S state : {S::unknown, S::buffering, S::ready, S::playing, S::paused, S::stopped}) {
    notify(state);
    EXPECT_FALSE(layer->liveLabel()->isHidden()) << otv::caseName(state);
  }
  layer->setIsLive(false);
  EXPECT_TRUE(layer->liveLabel()->isHidden());
}

TEST_F(OTVPlayerControlsLayerViewTest, WritesOneLinePerNotification) {
  notify(S::playing);
  layer->playerView(*playerView, 12.5f);
  // One line per notification; the play-time line carries no time value.
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"OTVPlayerControlsLayerView: state=playing",
                                                       "OTVPlayerControlsLayerView: playTime"}));
}

TEST_F(OTVPlayerControlsLayerViewTest, TapsOnTheReceiverReachTheLayerUntilItIsTornDown) {
  auto root = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 180));
  auto overlays = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 180));
  root->addSubview(overlays);
  // Added after the overlays view, the layer is on top and gets hits first when it takes them.
  root->addSubview(layer);
  // The recogniser goes on the overlays view, not on the layer, so a tap reaches the layer's
  // action even while the layer is invisible.
  layer->setFullScreenTapReceiver(*overlays);
  engine->state = S::playing;
  notify(S::playing);
  loop->advance(4.0);  // hidden by timer

  // Invisible controls let the tap through to the overlays layer, whose recogniser shows them.
  platform::ui::sendTap(*root, {160, 50});
  loop->advance(0.5);
  EXPECT_EQ(shownAlpha(), 1);
  // Visible, the layer takes the tap itself and hides.
  platform::ui::sendTap(*root, {160, 50});
  EXPECT_TRUE(layer->isPlayingAnimationForHiddingControls());
  loop->advance(1.0);

  // Controls replaced: the old layer leaves the overlays layer to the new one.
  const auto old = layer;
  // tearDown removes the recogniser from the overlays view and cancels the hide timer while the
  // old layer is still alive.
  old->tearDown();
  old->removeFromSuperview();
  EXPECT_TRUE(overlays->gestureRecognizers().empty());
  EXPECT_FALSE(old->hasTimerForHidding());
  // The new layer needs its animations tracked and its engine set, as the fixture did for the
  // first.
  layer = std::make_shared<OTVPlayerControlsLayerView>(Rect(0, 0, 320, 180));
  tracksAnimationsOf(layer);
  layer->setPlayerEngine(engine);
  root->addSubview(layer);
  layer->setFullScreenTapReceiver(*overlays);
  // Only the new layer's recogniser is left, and a new layer counts as shown, so this tap starts
  // its hide.
  platform::ui::sendTap(*root, {160, 50});
  EXPECT_TRUE(old->isPlayingAnimationForHiddingControls());  // the old layer heard nothing...
  EXPECT_TRUE(layer->isPlayingAnimationForHiddingControls());  // ...the new one took the tap
}

TEST_F(OTVPlayerControlsLayerViewTest, LayerGoneLeavesNoRecogniserAndNoTimerBehind) {
  auto overlays = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 180));
  auto local = std::make_shared<OTVPlayerControlsLayerView>(Rect(0, 0, 320, 180));
  local->setFullScreenTapReceiver(*overlays);
  local->playerView(*playerView, S::stopped);  // schedules a hide, runs no animation
  ASSERT_TRUE(local->hasTimerForHidding());
  // The weak pointer shows that nothing left behind, such as the recogniser or the timer, keeps
  // the layer alive.
  std::weak_ptr<OTVPlayerControlsLayerView> weak = local;
  local.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(overlays->gestureRecognizers().empty());
  // Destruction alone, without tearDown, removes the recogniser and the pending timer.
  EXPECT_EQ(loop->pendingTimerCount(), 0u);
}

}  // namespace
}  // namespace otvtest
