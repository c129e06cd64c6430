#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Foundation/AnalyticsValue.h"
#include "Platform/Foundation/HeldOptional.h"
#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// Shared helpers of the records' decoding and analytics code.

/// How analytics dictionaries write optional fields: an absent text or record as "".
inline platform::foundation::AnalyticsValue analyticsText(const std::optional<std::string>& text) {
  return text.value_or("");
}

template <class Record>
platform::foundation::AnalyticsValue analyticsRecord(const std::optional<Record>& record) {
  if (!record) return "";
  return record->serialize();
}

template <class Record>
platform::foundation::AnalyticsValue analyticsRecord(const std::shared_ptr<Record>& record) {
  if (!record) return "";
  return record->serialize();
}

/// Reads a nested record into a heap-held field exactly as the key-table operation reads an
/// inline optional one: only a present object sets the field.
template <platform::foundation::JsonDecodable Record>
void readHeld(const platform::foundation::JsonObject& json, std::string_view key,
              platform::foundation::HeldOptional<Record>& field) {
  std::optional<Record> nested;
  json.read(key, nested);
  if (nested) field = std::move(*nested);
}

/// Reads one key into a field of a shared record through its (virtual) getter and setter, so a
/// missing key leaves the field as it is.
template <class Object, class Value>
void readThrough(const platform::foundation::JsonObject& json, std::string_view key, Object& object,
                 const Value& (Object::*get)() const, void (Object::*set)(Value)) {
  Value value = (object.*get)();
  json.read(key, value);
  (object.*set)(std::move(value));
}

}  // namespace otv
