// Keyframe animations on views (LayerAnimations.h): each runs as a KeyframeTrack in the view's
// ViewAnimations until its end timer fires or it is removed.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Animation/AnimationHooks.h"
#include "Platform/Animation/DeferredWork.h"
#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Animation/ViewAnimations.h"
#include "Platform/Animation/ViewAnimator.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::animation {

namespace {

using runtime::Log;
using runtime::RunLoop;

// Stops a track that has not ended yet: it counts as removed for its transactions and lets its
// view go.
void detach(KeyframeTrack& track, DeferredWork& later) {
  if (track.ended) return;
  track.ended = true;
  track.timer.cancel();
  TransactionStack::leave(track.transactions, later.calls);
  if (auto hold = track.hold.lock()) later.releases.push_back(std::move(hold->view));
}

void detachKey(ViewAnimations& state, const std::string& key, DeferredWork& later) {
  auto it = std::find_if(state.tracks.begin(), state.tracks.end(), [&key](const auto& track) { return track->key == key; });
  if (it == state.tracks.end()) return;
  detach(**it, later);
  state.tracks.erase(it);
}

// The end timer fired: the track ends, and leaves the view unless it stays on completion.
void endTrack(const std::shared_ptr<KeyframeTrack>& track, const std::shared_ptr<KeyframeTrack::Hold>& hold) {
  if (track->ended || !hold->view) return;
  track->ended = true;
  DeferredWork later;
  std::shared_ptr<ui::View> view = std::move(hold->view);
  TransactionStack::leave(track->transactions, later.calls);
  if (track->spec.isRemovedOnCompletion) {
    if (ViewAnimations* state = ViewAnimations::of(*view)) std::erase(state->tracks, track);
  }
  later.releases.push_back(std::move(view));
  later.run();
}

}  // namespace

bool addAnimation(ui::View& view, const KeyframeAnimation& animation, const std::string& key) {
  if (auto problem = animation.problem()) {
    Log::line("Animation: animation for key \"" + key + "\" refused: " + *problem);
    return false;
  }
  std::shared_ptr<ui::View> owner = view.weak_from_this().lock();
  if (!owner) {
    Log::line("Animation: animation for key \"" + key + "\" refused: the view is not held by a shared pointer");
    return false;
  }
  if (!animation.keyTimes.empty() && !animation.hasUsableKeyTimes()) {
    Log::line("Animation: key times of \"" + key + "\" do not fit its values; spacing the values evenly");
  }
  if (!animation.timingFunctions.empty() && animation.timingFunctions.size() + 1 != animation.values.size()) {
    Log::line("Animation: \"" + key + "\" has " + std::to_string(animation.timingFunctions.size()) +
              " timing functions for " + std::to_string(animation.values.size() - 1) + " segments");
  }
  AnimationHooks::install();
  DeferredWork later;
  ViewAnimations& state = ViewAnimations::on(view);
  if (!key.empty()) detachKey(state, key, later);

  RunLoop& loop = RunLoop::main();
  auto track = std::make_shared<KeyframeTrack>();
  auto hold = std::make_shared<KeyframeTrack::Hold>(KeyframeTrack::Hold{std::move(owner)});
  track->seq = ViewAnimations::nextSequence();
  track->target = &view;
  track->key = key;
  track->path = *foundation::fromRawValue<KeyPath>(animation.keyPath);
  track->spec = animation;
  track->begin = loop.now();
  track->hold = hold;
  track->transactions = TransactionStack::shared().join();
  track->timer = loop.schedule(animation.duration, false, [weak = std::weak_ptr<KeyframeTrack>(track), hold] {
    if (auto ending = weak.lock()) endTrack(ending, hold);
  });
  state.tracks.push_back(std::move(track));
  later.run();
  return true;
}

void removeAnimation(ui::View& view, const std::string& key) {
  ViewAnimations* state = ViewAnimations::of(view);
  if (!state || key.empty()) return;
  DeferredWork later;
  detachKey(*state, key, later);
  later.run();
}

void removeAllAnimations(ui::View& view) {
  ViewAnimations* state = ViewAnimations::of(view);
  if (!state) return;
  DeferredWork later;
  for (auto& track : state->tracks) detach(*track, later);
  state->tracks.clear();
  ViewAnimator::shared().cutAnimations(view, later);
  later.run();
}

std::vector<std::string> animationKeys(const ui::View& view) {
  std::vector<std::string> keys;
  if (const ViewAnimations* state = ViewAnimations::of(view)) {
    for (const auto& track : state->tracks) {
      if (!track->key.empty()) keys.push_back(track->key);
    }
  }
  return keys;
}

}  // namespace platform::animation
