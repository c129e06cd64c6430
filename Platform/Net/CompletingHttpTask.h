#pragma once

#include <utility>

#include "Platform/Net/HttpClient.h"

namespace platform::net {

/// The bookkeeping every client's task shares: the completion runs once, and a request
/// cancelled before it finished reports `cancelled` with no response whatever arrived later.
class CompletingHttpTask : public HttpTask {
 public:
  explicit CompletingHttpTask(HttpClient::Completion completion) : completion_(std::move(completion)) {}

  void cancel() override {
    if (finished_ || cancelled_) return;
    cancelled_ = true;
    onCancel();
  }
  bool isFinished() const override { return finished_; }
  bool isCancelled() const { return cancelled_; }

  void finish(const HttpResult& result) {
    if (finished_) return;
    finished_ = true;
    auto completion = std::move(completion_);
    if (!completion) return;
    completion(cancelled_ ? HttpResult::withoutResponse(HttpFailure::cancelled, "cancelled") : result);
  }

 protected:
  /// Stops the underlying transfer; `finish` is still due later.
  virtual void onCancel() {}

 private:
  HttpClient::Completion completion_;
  bool cancelled_ = false;
  bool finished_ = false;
};

}  // namespace platform::net
