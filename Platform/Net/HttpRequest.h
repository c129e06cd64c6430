#pragma once

#include <array>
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
  HttpMethod method = HttpMethod::get;
  /// Absolute http or https URL. A URL that cannot be formed fails the request with no response.
  std::string url;
  /// Headers sent besides the client's own defaults, in this order.
  std::vector<std::pair<std::string, std::string>> headers;
  /// Without a body nothing is sent after the headers and there is no Content-Type.
  std::optional<HttpBody> body;
  /// Final statuses that count as success; any other fails the request, keeping the response.
  std::vector<int> acceptedStatusCodes{200};
};

}  // namespace platform::net
