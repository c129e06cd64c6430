#pragma once

#include <functional>
#include <memory>

#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/HttpResult.h"
#include "Platform/Net/HttpTask.h"

namespace platform::net {

/// Sends HTTP requests without blocking.
///
/// `send` starts the request at once and returns. The completion runs exactly once, on the
/// main run loop, never inside `send` itself: with the body and status on success, with the
/// response kept when the status is not accepted, and with no response when the URL cannot be
/// formed, no response arrived, or the request was cancelled.
class HttpClient {
 public:
  using Completion = std::function<void(const HttpResult&)>;

  virtual ~HttpClient() = default;

  virtual std::shared_ptr<HttpTask> send(HttpRequest request, Completion completion) = 0;

  /// The process's shared client: a SoupHttpClient created on first use, unless one was set.
  static std::shared_ptr<HttpClient> shared();
  /// Replaces the shared client (tests install a fake); null restores the default.
  static void setShared(std::shared_ptr<HttpClient> client);
};

/// Installs a shared client for the lifetime of the guard (tests).
class ScopedSharedHttpClient {
 public:
  explicit ScopedSharedHttpClient(std::shared_ptr<HttpClient> client) { HttpClient::setShared(std::move(client)); }
  ~ScopedSharedHttpClient() { HttpClient::setShared(nullptr); }
  ScopedSharedHttpClient(const ScopedSharedHttpClient&) = delete;
  ScopedSharedHttpClient& operator=(const ScopedSharedHttpClient&) = delete;
};

}  // namespace platform::net
