#pragma once

#include <functional>
#include <memory>

#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/HttpResult.h"
#include "Platform/Net/HttpTask.h"
#include "Platform/Runtime/Service.h"

namespace platform::net {

/// Sends HTTP requests without blocking.
///
/// `send` starts the request at once and returns. The completion runs exactly once, on the
/// main run loop, never inside `send` itself: with the body and status on success, with the
/// response (its status) kept when the status is not accepted or the body is longer than the
/// request's `maxBodyBytes`, and with no response when the URL cannot be formed, no response
/// arrived, the request's deadline passed, or the request was cancelled.
///
/// What a server sends is bounded: the body of a refused status is not read, a body is read no
/// further than `maxBodyBytes` (a longer Content-Length fails at once), and every request ends by
/// its `deadlineSeconds` after `send`, also when the server keeps sending slowly. A body arrives in
/// pieces between other work on the main loop.
class HttpClient {
 public:
  using Completion = std::function<void(const HttpResult&)>;

  virtual ~HttpClient() = default;

  virtual std::shared_ptr<HttpTask> send(HttpRequest request, Completion completion) = 0;

  /// The process's shared client: a SoupHttpClient made on first use, unless another was
  /// installed (tests install a FakeHttpClient).
  static runtime::Service<HttpClient>& service();
  /// `service().shared()`.
  static std::shared_ptr<HttpClient> shared();
};

}  // namespace platform::net
