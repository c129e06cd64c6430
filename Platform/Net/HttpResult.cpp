#include "Platform/Net/HttpResult.h"

#include <algorithm>

namespace platform::net {

HttpResult HttpResult::withoutResponse(HttpFailure failure, std::string description) {
  HttpResult result;
  result.failure = failure;
  result.failureDescription = std::move(description);
  return result;
}

bool HttpResult::accepts(const HttpRequest& request, int statusCode) {
  const auto& accepted = request.acceptedStatusCodes;
  return std::find(accepted.begin(), accepted.end(), statusCode) != accepted.end();
}

HttpResult HttpResult::fromResponse(int statusCode, std::string body, const HttpRequest& request) {
  if (!accepts(request, statusCode)) {
    HttpResult result;
    result.response = HttpResponse{statusCode};
    result.failure = HttpFailure::unacceptableStatus;
    result.failureDescription = "unacceptable status " + std::to_string(statusCode);
    return result;
  }
  if (body.size() > request.maxBodyBytes) return bodyTooLarge(statusCode, request);
  HttpResult result;
  result.response = HttpResponse{statusCode};
  result.body = std::move(body);
  return result;
}

HttpResult HttpResult::bodyTooLarge(int statusCode, const HttpRequest& request) {
  HttpResult result;
  result.response = HttpResponse{statusCode};
  result.failure = HttpFailure::bodyTooLarge;
  result.failureDescription = "response body longer than " + std::to_string(request.maxBodyBytes) + " bytes";
  return result;
}

}  // namespace platform::net
