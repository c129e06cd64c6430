#pragma once

#include <memory>
#include <utility>

#include "Platform/Runtime/RunLoop.h"

namespace platform::runtime {

/// Lets go of `object` on a later turn of the main run loop instead of now: for an object that
/// may be running the caller (its own callback is on the stack), which must not be freed under
/// it. The object lives at least until the current task returns; it is released when the
/// posted task runs, or when the loop drops the task unrun. Main thread only.
template <class T>
void releaseOnNextTurn(std::shared_ptr<T> object) {
  if (object) RunLoop::main().post([held = std::move(object)] {});
}

}  // namespace platform::runtime
