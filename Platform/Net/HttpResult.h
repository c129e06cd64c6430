#pragma once

#include <optional>
#include <string>

#include "Platform/Net/HttpRequest.h"

namespace platform::net {

/// The part of an HTTP response a caller may read: its final status.
struct HttpResponse {
  int statusCode = 0;
};

/// Why a request did not succeed.
enum class HttpFailure {
  none,
  /// The URL could not be formed into an http or https request. No response.
  invalidUrl,
  /// No response arrived: no connection, time-out, the request's deadline passed, a broken
  /// transfer. No response.
  transport,
  /// The caller cancelled before the request finished. No response.
  cancelled,
  /// A response arrived whose status is not among the accepted ones. The response is kept; its
  /// body is not read.
  unacceptableStatus,
  /// A response with an accepted status arrived whose body is longer than the request's
  /// `maxBodyBytes`; reading stopped there. The response is kept, its body is not.
  bodyTooLarge,
};

/// The outcome handed to a request's completion.
struct HttpResult {
  /// Present exactly when an HTTP response arrived (also when it failed the request).
  std::optional<HttpResponse> response;
  /// The body of a successful response; empty otherwise.
  std::string body;
  HttpFailure failure = HttpFailure::none;
  /// Text for log lines; empty on success.
  std::string failureDescription;

  bool succeeded() const { return failure == HttpFailure::none; }

  /// A result without an HTTP response.
  static HttpResult withoutResponse(HttpFailure failure, std::string description);
  /// The result of a response that arrived for `request`: success when its status is accepted
  /// and its body no longer than the request allows; the body is kept only then.
  static HttpResult fromResponse(int statusCode, std::string body, const HttpRequest& request);
  /// Whether `request` accepts a response with `statusCode`.
  static bool accepts(const HttpRequest& request, int statusCode);
  /// The result of a response to `request` whose body is known to be too long.
  static HttpResult bodyTooLarge(int statusCode, const HttpRequest& request);
};

}  // namespace platform::net
