#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Animation/KeyPath.h"
#include "Platform/Animation/KeyframeAnimation.h"
#include "Platform/Animation/TransactionStack.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/ViewAnimationHooks.h"

namespace platform::ui {
class View;
}

namespace platform::animation {

/// A keyframe animation added to a view, kept in the view's ViewAnimations. It refers to its
/// view without owning it; what keeps the view alive until the end is a `Hold` owned by the end
/// timer's callback.
struct KeyframeTrack {
  struct Hold {
    std::shared_ptr<ui::View> view;
  };

  /// Start order among all animations.
  std::uint64_t seq = 0;
  /// The view it runs on (non-owning: the view owns the track).
  const ui::View* target = nullptr;
  std::string key;
  KeyPath path = KeyPath::opacity;
  KeyframeAnimation spec{""};
  double begin = 0;
  runtime::Timer timer;
  std::weak_ptr<Hold> hold;
  TransactionStack::Membership transactions;
  bool ended = false;

  bool holdsLastValue() const { return spec.fillMode == FillMode::forwards && !spec.isRemovedOnCompletion; }
  /// Applies what the track shows at `now` over `shown` (nothing past its end unless it holds
  /// its last value).
  void apply(ui::Presentation& shown, double now) const;
};

}  // namespace platform::animation
