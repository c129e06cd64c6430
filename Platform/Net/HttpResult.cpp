#include "Platform/Net/HttpResult.h"

#include <algorithm>

namespace platform::net {

HttpResult HttpResult::withoutResponse(HttpFailure failure, std::string description) {
  HttpResult result;
  result.failure = failure;
  result.failureDescription = std::move(description);
  return result;
}

HttpResult HttpResult::fromResponse(int statusCode, std::string body, const std::vector<int>& acceptedStatusCodes) {
  HttpResult result;
  result.response = HttpResponse{statusCode};
  result.body = std::move(body);
  if (std::find(acceptedStatusCodes.begin(), acceptedStatusCodes.end(), statusCode) == acceptedStatusCodes.end()) {
    result.failure = HttpFailure::unacceptableStatus;
    result.failureDescription = "unacceptable status " + std::to_string(statusCode);
  }
  return result;
}

}  // namespace platform::net
