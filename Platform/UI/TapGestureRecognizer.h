#pragma once

#include <functional>
#include <memory>
#include <type_traits>

namespace platform::ui {

class View;

/// Recognises a tap on its view or any of its descendants and calls its action (see sendTap
/// for which recogniser wins a tap).
///
/// The action should not own the view it is attached to (capture a weak pointer, or the raw
/// view when the target is that view itself), or the two keep each other alive.
class TapGestureRecognizer {
 public:
  using Action = std::function<void(TapGestureRecognizer&)>;

  explicit TapGestureRecognizer(Action action) : action_(std::move(action)) {}

  /// A recogniser whose action calls `method` (of T or a base of T) on `target` while the
  /// target is alive.
  template <class T, class Owner>
    requires std::is_base_of_v<Owner, T>
  TapGestureRecognizer(const std::shared_ptr<T>& target, void (Owner::*method)(TapGestureRecognizer*))
      : action_([weak = std::weak_ptr<T>(target), method](TapGestureRecognizer& recognizer) {
          if (auto strong = weak.lock()) ((*strong).*method)(&recognizer);
        }) {}

  /// The view it is attached to, or null.
  View* view() const { return view_; }

  /// Calls the action.
  void fire() {
    if (action_) action_(*this);
  }

 private:
  friend class View;
  View* view_ = nullptr;
  Action action_;
};

}  // namespace platform::ui
