#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "Platform/Foundation/AnalyticsValue.h"
#include "Platform/Foundation/JsonObject.h"
#include "Platform/Foundation/JsonValue.h"

namespace platform::foundation {

/// The bridge between the mapper's handles and nlohmann::json, for platform code that holds
/// JSON in memory (the realtime database's values, HTTP bodies). Not for SDK public headers.
struct JsonAccess {
  /// A handle on an in-memory value; nothing when the value is not an object.
  static std::optional<JsonObject> object(nlohmann::json value);
  /// A handle on any in-memory value.
  static JsonValue value(nlohmann::json value);

  static const nlohmann::json& json(const JsonObject& object);
  static const nlohmann::json& json(const JsonValue& value);

  /// An analytics dictionary as a JSON object (booleans stay booleans).
  static nlohmann::json fromAnalytics(const AnalyticsDictionary& dictionary);

  /// Handles on parts of an existing document, sharing its lifetime.
  static JsonObject objectNode(const std::shared_ptr<const void>& document, const nlohmann::json& node);
  static JsonValue valueNode(const std::shared_ptr<const void>& document, const nlohmann::json& node);
};

}  // namespace platform::foundation
