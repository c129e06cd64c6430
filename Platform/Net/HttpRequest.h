#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/RawValue.h"

namespace platform::net {

enum class HttpMethod { get, post };

/// Raw values: the method names on the wire.
constexpr std::array<foundation::EnumCase<HttpMethod>, 2> enumCases(HttpMethod) {
  return {{{HttpMethod::get, "GET", "get"}, {HttpMethod::post, "POST", "post"}}};
}

/// A request body and the media type sent with it as Content-Type.
struct HttpBody {
  std::string contentType;
  std::string data;
};

/// One HTTP request as a caller describes it.
struct HttpRequest {
  /// 1 MiB: far more than any record the SDK fetches.
  static constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{1} << 20;
  static constexpr double kDefaultDeadlineSeconds = 30;

  HttpMethod method = HttpMethod::get;
  /// Absolute http or https URL. A URL that cannot be formed fails the request with no response.
  std::string url;
  /// Headers sent besides the client's own defaults, in this order.
  std::vector<std::pair<std::string, std::string>> headers;
  /// Names of the headers that carry a credential besides Authorization and Cookie (which always
  /// count as such): none of them follows a redirect to another scheme, host or port.
  std::vector<std::string> credentialHeaders;
  /// Without a body nothing is sent after the headers and there is no Content-Type.
  std::optional<HttpBody> body;
  /// Final statuses that count as success; any other fails the request, keeping the response
  /// (its status, not its body).
  std::vector<int> acceptedStatusCodes{200};
  /// Longest response body taken, in bytes; a longer one fails the request.
  std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
  /// Seconds from `send` by which the request ends, however slowly the server answers.
  double deadlineSeconds = kDefaultDeadlineSeconds;
};

}  // namespace platform::net
