#include "Platform/UI/ActivityIndicator.h"

#include "Platform/Runtime/RunLoop.h"

namespace platform::ui {

ActivityIndicator::ActivityIndicator(const Rect& frame) : View(frame) { View::setHidden(true); }

void ActivityIndicator::startAnimating() {
  if (!animating_) startTime_ = runtime::RunLoop::main().now();
  animating_ = true;
  View::setHidden(false);
}

void ActivityIndicator::stopAnimating() {
  animating_ = false;
  View::setHidden(true);
}

void ActivityIndicator::setHidden(bool hidden) { View::setHidden(hidden || !animating_); }

}  // namespace platform::ui
