/*
 * Tests the base player view's state reporting through InertPlayerView, a view with no media of
 * its own, along with the raw-value helpers of the state enum. changeState stores the state even
 * when it is held back, and passes it to the playback delegate through a readiness gate. Playing
 * is held back until ready has been seen, a second ready while already ready is dropped, and
 * stopped clears readiness. The delegate is held weakly, so a listener that is gone reads back as
 * null and is not called.
 */
#include "Services/PlayerEngine/Players/Base/OTVPlayerView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/UI/Color.h"
#include "support/InertPlayerView.h"

namespace otvtest {
namespace {

using otv::OTVPlayerState;
using otv::OTVPlayerView;
using otv::OTVPlayerViewPlayback;
using S = OTVPlayerState;

// Records each reported state together with the view that reported it, so tests can check both the
// order and the sender; time updates are ignored.
class RecordingListener final : public OTVPlayerViewPlayback {
 public:
  void playerView(OTVPlayerView& view, OTVPlayerState state) override {
    views.push_back(&view);
    states.push_back(state);
  }
  void playerView(OTVPlayerView&, float) override {}

  std::vector<OTVPlayerView*> views;
  std::vector<OTVPlayerState> states;
};

TEST(OTVPlayerView, StartsUnknownNotReadyWithoutListenerOnBlack) {
  const auto view = std::make_shared<InertPlayerView>();
  EXPECT_EQ(view->currentState(), S::unknown);
  EXPECT_FALSE(view->isPlaybackReady());
  EXPECT_EQ(view->playbackDelegate(), nullptr);
  EXPECT_EQ(view->backgroundColor(), platform::ui::Color::black());
}

// In "second ready", ready and paused pass, the second ready is dropped because the view is
// already ready, and playing passes. In "stopped ends readiness", playing after stopped is
// dropped. Paused, buffering and unknown pass whether or not the view is ready.
TEST(OTVPlayerView, ReadinessGateDecidesWhatReachesTheListener) {
  struct Case {
    const char* name;
    std::vector<S> reported;
    std::vector<S> heard;
    bool readyAfter;
  };
  const Case cases[] = {
      {"buffering ready playing", {S::buffering, S::ready, S::playing}, {S::buffering, S::ready, S::playing}, true},
      {"playing before ready is held back", {S::playing}, {}, false},
      {"second ready is held back", {S::ready, S::paused, S::ready, S::playing}, {S::ready, S::paused, S::playing},
       true},
      {"stopped ends readiness", {S::ready, S::stopped, S::playing}, {S::ready, S::stopped}, false},
      {"ready again after stopped", {S::ready, S::stopped, S::ready, S::playing},
       {S::ready, S::stopped, S::ready, S::playing}, true},
      {"stopped twice", {S::stopped, S::stopped}, {S::stopped, S::stopped}, false},
      {"paused and buffering before ready", {S::paused, S::buffering}, {S::paused, S::buffering}, false},
      {"unknown always", {S::unknown, S::ready, S::unknown}, {S::unknown, S::ready, S::unknown}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto view = std::make_shared<InertPlayerView>();
    const auto listener = std::make_shared<RecordingListener>();
    view->setPlaybackDelegate(listener);
    for (const S state : c.reported) view->changeState(state);
    EXPECT_EQ(listener->states, c.heard);
    EXPECT_EQ(view->currentState(), c.reported.back());  // stored also when held back
    EXPECT_EQ(view->isPlaybackReady(), c.readyAfter);
    // Every report must name the view itself.
    for (OTVPlayerView* reporter : listener->views) EXPECT_EQ(reporter, view.get());
  }
}

// The listener's only strong owner is reset, so the weak delegate expires, yet state changes still
// update the view and its readiness.
TEST(OTVPlayerView, ListenerThatIsGoneHearsNothingAndStatesAreStillStored) {
  const auto view = std::make_shared<InertPlayerView>();
  auto listener = std::make_shared<RecordingListener>();
  view->setPlaybackDelegate(listener);
  listener.reset();
  EXPECT_EQ(view->playbackDelegate(), nullptr);
  view->changeState(S::ready);
  view->changeState(S::playing);
  EXPECT_EQ(view->currentState(), S::playing);
  EXPECT_TRUE(view->isPlaybackReady());
}

// The listener releases the last owner of the view during the callback. The view must stay
// readable for the rest of that callback and be gone once it returns.
TEST(OTVPlayerView, ListenerMayDropTheReportingViewWhileHearingIt) {
  class DroppingListener final : public OTVPlayerViewPlayback {
   public:
    void playerView(OTVPlayerView& view, OTVPlayerState state) override {
      held.reset();
      heardState = state;
      heardView = view.currentState();  // the view is still alive here
    }
    void playerView(OTVPlayerView&, float) override {}
    std::shared_ptr<OTVPlayerView> held;
    OTVPlayerState heardState = S::unknown;
    OTVPlayerState heardView = S::unknown;
  };
  auto listener = std::make_shared<DroppingListener>();
  std::weak_ptr<OTVPlayerView> weakView;
  {
    auto view = std::make_shared<InertPlayerView>();
    weakView = view;
    listener->held = view;
    view->setPlaybackDelegate(listener);
    OTVPlayerView* raw = view.get();
    // After this reset, the listener holds the only owner, so raw stays valid until the listener
    // drops it inside the callback.
    view.reset();
    raw->changeState(S::stopped);
  }
  EXPECT_EQ(listener->heardState, S::stopped);
  EXPECT_EQ(listener->heardView, S::stopped);
  EXPECT_TRUE(weakView.expired());
}

// Raw values 0 through 5 each map to a state and back again; 3 is playing and 4 is paused, and a
// state hashes to the same value as its raw number.
TEST(OTVPlayerState, RawValuesRoundTripAndOthersGiveNothing) {
  using otv::fromRawValue;
  for (std::int64_t raw = 0; raw <= 5; ++raw) {
    const auto state = otv::fromRawValue<S>(raw);
    ASSERT_TRUE(state.has_value()) << raw;
    EXPECT_EQ(otv::rawValue(*state), raw);
  }
  EXPECT_EQ(otv::fromRawValue<S>(3), S::playing);
  EXPECT_EQ(otv::fromRawValue<S>(6), std::nullopt);
  EXPECT_EQ(otv::fromRawValue<S>(-1), std::nullopt);
  EXPECT_EQ(otv::caseName(S::buffering), "buffering");
  EXPECT_EQ(std::hash<S>{}(S::paused), std::hash<std::int64_t>{}(4));
}

}  // namespace
}  // namespace otvtest
