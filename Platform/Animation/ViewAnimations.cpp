#include "Platform/Animation/ViewAnimations.h"

#include <algorithm>
#include <utility>

namespace platform::animation {

namespace {

// The views that have animation state, for listing every animation. A state enters when made
// and leaves when its view frees it.
std::vector<const ViewAnimations*>& everyState() {
  static auto* states = new std::vector<const ViewAnimations*>();  // views may outlive statics
  return *states;
}

AnimationRecord recordOf(const ui::View* target, const PropertyAnimation& moving) {
  AnimationRecord record;
  record.target = target;
  record.key = record.keyPath = moving.property == PropertyAnimation::Property::frame ? "frame" : "alpha";
  if (moving.property == PropertyAnimation::Property::frame) {
    record.frames = {moving.fromFrame, moving.toFrame};
  } else {
    record.values = {moving.fromAlpha, moving.toAlpha};
  }
  record.keyTimes = {0, 1};
  record.timingFunctions = {moving.curve};
  record.duration = moving.duration;
  record.beginTime = moving.begin;
  record.isSuperseded = moving.superseded;
  return record;
}

AnimationRecord recordOf(const KeyframeTrack& track) {
  AnimationRecord record;
  record.target = track.target;
  record.key = track.key;
  record.keyPath = track.spec.keyPath;
  record.values = track.spec.values;
  record.keyTimes = track.spec.keyTimes;
  record.timingFunctions = track.spec.timingFunctions;
  record.isAdditive = track.spec.isAdditive;
  record.fillMode = track.spec.fillMode;
  record.isRemovedOnCompletion = track.spec.isRemovedOnCompletion;
  record.duration = track.spec.duration;
  record.beginTime = track.begin;
  record.hasEnded = track.ended;
  return record;
}

}  // namespace

ViewAnimations::ViewAnimations(const ui::View& view) : view_(view) { everyState().push_back(this); }

ViewAnimations::~ViewAnimations() { std::erase(everyState(), this); }

ViewAnimations* ViewAnimations::of(ui::View& view) { return static_cast<ViewAnimations*>(view.animationState()); }

const ViewAnimations* ViewAnimations::of(const ui::View& view) {
  return static_cast<const ViewAnimations*>(view.animationState());
}

ViewAnimations& ViewAnimations::on(ui::View& view) {
  if (ViewAnimations* state = of(view)) return *state;
  auto made = std::make_unique<ViewAnimations>(view);
  ViewAnimations& state = *made;
  view.setAnimationState(std::move(made));
  return state;
}

std::uint64_t ViewAnimations::nextSequence() {
  static std::uint64_t next = 1;
  return next++;
}

void ViewAnimations::collect(std::vector<std::pair<std::uint64_t, AnimationRecord>>& found) const {
  for (const auto& moving : properties) {
    if (!moving.groupDone()) found.emplace_back(moving.seq, recordOf(&view_, moving));
  }
  for (const auto& track : tracks) found.emplace_back(track->seq, recordOf(*track));
}

std::vector<AnimationRecord> ViewAnimations::records(const ui::View* only) {
  std::vector<std::pair<std::uint64_t, AnimationRecord>> found;
  if (only) {
    if (const ViewAnimations* state = of(*only)) state->collect(found);
  } else {
    for (const ViewAnimations* state : everyState()) state->collect(found);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<AnimationRecord> result;
  result.reserve(found.size());
  for (auto& entry : found) result.push_back(std::move(entry.second));
  return result;
}

ui::Presentation ViewAnimations::presentation(double now) const {
  ui::Presentation shown{view_.frame(), view_.alpha(), 1, 1};
  auto moving = properties.begin();
  auto track = tracks.begin();
  while (moving != properties.end() || track != tracks.end()) {
    if (track == tracks.end() || (moving != properties.end() && moving->seq < (*track)->seq)) {
      if (!moving->superseded && !moving->expired(now)) {
        if (moving->property == PropertyAnimation::Property::frame) {
          shown.frame = moving->frameAt(now);
        } else {
          shown.alpha = moving->alphaAt(now);
        }
      }
      ++moving;
    } else {
      (*track)->apply(shown, now);
      ++track;
    }
  }
  return shown;
}

void ViewAnimations::pruneExpired(double now) {
  std::erase_if(properties, [now](const PropertyAnimation& moving) {
    return moving.groupDone() && (moving.superseded || moving.expired(now));
  });
}

std::vector<AnimationRecord> activeAnimations() { return ViewAnimations::records(nullptr); }

std::vector<AnimationRecord> activeAnimations(const ui::View& view) { return ViewAnimations::records(&view); }

}  // namespace platform::animation
