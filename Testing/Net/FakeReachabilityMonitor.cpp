#include "Testing/Net/FakeReachabilityMonitor.h"

#include "Platform/Runtime/RunLoop.h"

namespace platform::net {

bool FakeReachabilityMonitor::startListening() {
  if (!listening_) {
    listening_ = true;
    reportLater();
  }
  return true;
}

void FakeReachabilityMonitor::stopListening() {
  listening_ = false;
  reported_.reset();
}

void FakeReachabilityMonitor::setStatus(ReachabilityStatus status) {
  status_ = status;
  if (listening_) reportLater();
}

void FakeReachabilityMonitor::reportLater() {
  runtime::RunLoop::main().post([weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self || !self->listening_ || self->status_ == self->reported_) return;
    self->reported_ = self->status_;
    if (auto listener = self->listener_) listener(self->status_);
  });
}

}  // namespace platform::net
