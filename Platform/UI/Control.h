#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "Platform/UI/View.h"

namespace platform::ui {

/// A view that sends actions on touch-up-inside: a tap whose hit view is the control or one of
/// its descendants goes to the control before any recogniser of its ancestors (see sendTap).
/// Each registration runs once per tap, in the order they were added.
class Control : public View {
 public:
  using Action = std::function<void()>;

  explicit Control(const Rect& frame = Rect()) : View(frame) {}

  /// Registers `action` for touch-up-inside. It should not own the control (see
  /// TapGestureRecognizer).
  void addTouchUpInside(Action action) { actions_.push_back(std::move(action)); }

  /// Registers `method` (of T or a base of T) of `target` for touch-up-inside; it runs while the
  /// target is alive.
  template <class T, class Owner>
    requires std::is_base_of_v<Owner, T>
  void addTarget(const std::shared_ptr<T>& target, void (Owner::*method)()) {
    addTouchUpInside([weak = std::weak_ptr<T>(target), method] {
      if (auto strong = weak.lock()) ((*strong).*method)();
    });
  }

  /// Registers `method` of the view `target` for touch-up-inside; it runs while the view is
  /// alive. Usable from the target's constructor (see View::lifetime).
  template <class T, class Owner>
    requires std::is_base_of_v<Owner, T> && std::is_base_of_v<View, T>
  void addTarget(T* target, void (Owner::*method)()) {
    addTouchUpInside([alive = target->lifetime(), target, method] {
      if (alive.isAlive()) (target->*method)();
    });
  }

  /// Runs every touch-up-inside action.
  void sendTouchUpInside();

 private:
  std::vector<Action> actions_;
};

}  // namespace platform::ui
