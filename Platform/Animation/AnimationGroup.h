#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Animation/TransactionStack.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/View.h"

namespace platform::animation {

/// One `animate` call: its completion, the views it keeps alive until the completion has run,
/// its transactions and its end timer. Owned by that timer's callback; the property animations
/// on its views refer to it weakly, so nothing here closes a cycle.
struct AnimationGroup {
  std::function<void(bool finished)> completion;
  std::vector<std::shared_ptr<ui::View>> views;
  runtime::Timer timer;
  TransactionStack::Membership transactions;
  bool done = false;
};

}  // namespace platform::animation
