#include "Platform/Runtime/RunLoop.h"

#include "Platform/Runtime/GLibRunLoop.h"
#include "Platform/Runtime/NeverDestroyed.h"

namespace platform::runtime {

Service<RunLoop>& RunLoop::service() {
  static NeverDestroyed<Service<RunLoop>> loop([] { return std::make_shared<GLibRunLoop>(); });
  return *loop;
}

RunLoop& RunLoop::main() { return service().get(); }

void Timer::cancel() {
  if (!state_ || state_->cancelled) return;
  state_->cancelled = true;
  if (auto release = std::move(state_->onCancel)) release();
}

bool Timer::isValid() const {
  return state_ && !state_->cancelled && !(state_->fired && !state_->repeats);
}

}  // namespace platform::runtime
