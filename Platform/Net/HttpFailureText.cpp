#include "Platform/Net/HttpFailureText.h"

#include <glib.h>

#include "Platform/Foundation/LogText.h"
#include "Platform/Net/HttpUrl.h"
#include "Platform/Net/UrlForLog.h"

namespace platform::net {

std::string failureText(const HttpResult& result, std::string_view url) {
  switch (result.failure) {
    case HttpFailure::none:
      return {};
    case HttpFailure::invalidUrl:
      if (auto fault = httpUrlFault(url)) return "invalid URL (" + *fault + ")";
      if (result.failureDescription.starts_with("invalid URL")) return "invalid URL";
      return foundation::oneLineText(result.failureDescription);
    case HttpFailure::cancelled:
      return "cancelled";
    case HttpFailure::unacceptableStatus:
      return "HTTP status " + std::to_string(result.response ? result.response->statusCode : 0);
    case HttpFailure::transport:
    case HttpFailure::bodyTooLarge:
      return foundation::oneLineText(result.failureDescription);
  }
  return {};
}

std::string failedRequestLine(HttpMethod method, std::string_view url, const HttpResult& result) {
  if (result.failure == HttpFailure::none || result.failure == HttpFailure::cancelled) return {};
  return "HTTP: " + std::string(foundation::rawValue(method)) + " " + urlForLog(url) +
         " failed: " + failureText(result, url);
}

std::string transportFailureText(const GError* error) {
  return error && error->message ? foundation::oneLineText(error->message) : "no response";
}

}  // namespace platform::net
