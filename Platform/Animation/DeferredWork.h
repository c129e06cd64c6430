#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Platform/UI/View.h"

namespace platform::animation {

/// Work that calls out of the animation module (completions, freeing views), gathered while its
/// state changes and run once that state is settled, so that a completion may start or remove
/// animations. Completions run in the order added; the views are let go after them.
struct DeferredWork {
  std::vector<std::function<void()>> calls;
  std::vector<std::shared_ptr<ui::View>> releases;

  void run() {
    for (auto& call : calls) {
      if (call) call();
    }
    calls.clear();
    releases.clear();
  }
};

}  // namespace platform::animation
