#pragma once

#include <optional>
#include <string>
#include <vector>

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
  /// No response arrived: no connection, time-out, a broken transfer. No response.
  transport,
  /// The caller cancelled before the request finished. No response.
  cancelled,
  /// A response arrived whose status is not among the accepted ones. The response is kept.
  unacceptableStatus,
};

/// The outcome handed to a request's completion.
struct HttpResult {
  /// Present exactly when an HTTP response arrived (also when its status was not accepted).
  std::optional<HttpResponse> response;
  /// The response body as received (empty without a response).
  std::string body;
  HttpFailure failure = HttpFailure::none;
  /// Text for log lines; empty on success.
  std::string failureDescription;

  bool succeeded() const { return failure == HttpFailure::none; }

  /// A result without an HTTP response.
  static HttpResult withoutResponse(HttpFailure failure, std::string description);
  /// The result of a response that arrived: success when `statusCode` is accepted.
  static HttpResult fromResponse(int statusCode, std::string body, const std::vector<int>& acceptedStatusCodes);
};

}  // namespace platform::net
