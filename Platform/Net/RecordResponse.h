#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Foundation/JsonObject.h"
#include "Platform/Net/HttpClient.h"

namespace platform::net {

/// What a record request hands its handler: the decoded value, when there is one, and the
/// request's outcome (whose `response` is absent when no HTTP response arrived).
template <class T>
struct RecordResponse {
  std::optional<T> value;
  HttpResult result;
};

/// The body of a successful request as one record: it must be a JSON object. A failed
/// request, an empty body, text that is not JSON and JSON of another shape give nothing.
template <foundation::JsonDecodable R>
std::optional<R> decodeRecord(const HttpResult& result) {
  if (!result.succeeded()) return std::nullopt;
  auto object = foundation::JsonObject::parse(result.body);
  if (!object) return std::nullopt;
  return R(*object);
}

/// The body of a successful request as a list of records: it must be a JSON array whose
/// elements are all objects ([] gives an empty list). Anything else gives nothing.
template <foundation::JsonDecodable R>
std::optional<std::vector<R>> decodeRecordList(const HttpResult& result) {
  if (!result.succeeded()) return std::nullopt;
  auto objects = foundation::JsonObject::parseList(result.body);
  if (!objects) return std::nullopt;
  std::vector<R> records;
  records.reserve(objects->size());
  for (const auto& object : *objects) records.emplace_back(object);
  return records;
}

/// Sends `request` and hands the handler the body decoded as one record.
template <foundation::JsonDecodable R>
std::shared_ptr<HttpTask> requestRecord(HttpClient& client, HttpRequest request,
                                        std::function<void(const RecordResponse<R>&)> handler) {
  return client.send(std::move(request), [handler = std::move(handler)](const HttpResult& result) {
    handler(RecordResponse<R>{decodeRecord<R>(result), result});
  });
}

/// Sends `request` and hands the handler the body decoded as a list of records.
template <foundation::JsonDecodable R>
std::shared_ptr<HttpTask> requestRecordList(HttpClient& client, HttpRequest request,
                                            std::function<void(const RecordResponse<std::vector<R>>&)> handler) {
  return client.send(std::move(request), [handler = std::move(handler)](const HttpResult& result) {
    handler(RecordResponse<std::vector<R>>{decodeRecordList<R>(result), result});
  });
}

}  // namespace platform::net
