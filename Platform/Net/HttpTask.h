#pragma once

namespace platform::net {

/// Handle on one request in flight. The client keeps the request running until it finishes,
/// whether or not anyone holds this handle.
class HttpTask {
 public:
  virtual ~HttpTask() = default;

  /// Stops the request. If it has not finished, its completion runs later with
  /// `HttpFailure::cancelled` and no response; once finished, this does nothing.
  virtual void cancel() = 0;
  /// True once the completion has run.
  virtual bool isFinished() const = 0;
};

}  // namespace platform::net
