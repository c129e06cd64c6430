#pragma once

#include <functional>
#include <memory>
#include <type_traits>

namespace platform::ui {

class View;

/// Recognises a tap on its view or any of its descendants and calls its action (see sendTap
/// for which recogniser wins a tap).
///
/// The action should not own the view it is attached to (use a target constructor, or capture a
/// weak pointer), or the two keep each other alive.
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

  /// A recogniser whose action calls `method` on the view `target` while that view is alive.
  /// Usable from the target's constructor (see View::lifetime).
  template <class T, class Owner>
    requires std::is_base_of_v<Owner, T> && std::is_base_of_v<View, T>
  TapGestureRecognizer(T* target, void (Owner::*method)(TapGestureRecognizer*))
      : action_([alive = target->lifetime(), target, method](TapGestureRecognizer& recognizer) {
          if (alive.isAlive()) (target->*method)(&recognizer);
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
