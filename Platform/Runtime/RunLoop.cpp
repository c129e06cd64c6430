#include "Platform/Runtime/RunLoop.h"

#include "Platform/Runtime/GLibRunLoop.h"

namespace platform::runtime {

namespace {
std::shared_ptr<RunLoop>& installed() {
  static std::shared_ptr<RunLoop> loop;
  return loop;
}
}  // namespace

RunLoop& RunLoop::main() {
  auto& loop = installed();
  if (!loop) loop = std::make_shared<GLibRunLoop>();
  return *loop;
}

void RunLoop::setMain(std::shared_ptr<RunLoop> loop) { installed() = std::move(loop); }

void Timer::cancel() {
  if (!state_ || state_->cancelled) return;
  state_->cancelled = true;
  if (auto release = std::move(state_->onCancel)) release();
}

bool Timer::isValid() const {
  return state_ && !state_->cancelled && !(state_->fired && !state_->repeats);
}

}  // namespace platform::runtime
