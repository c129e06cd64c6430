#pragma once

#include <optional>
#include <vector>

#include "Platform/Foundation/JsonObject.h"
#include "Platform/Net/HttpResult.h"

namespace platform::net {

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

}  // namespace platform::net
