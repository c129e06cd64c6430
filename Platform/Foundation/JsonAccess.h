#pragma once

#include <optional>

#include "Platform/Foundation/AnalyticsValue.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonObject.h"
#include "Platform/Foundation/JsonValue.h"

namespace platform::foundation {

/// The bridge between the mapper's handles and platform::foundation::Json, for platform code that holds
/// JSON in memory (the realtime database's values, HTTP bodies). Not for SDK public headers.
struct JsonAccess {
  /// A handle on an in-memory value; nothing when the value is not an object.
  static std::optional<JsonObject> object(platform::foundation::Json value);
  /// A handle on any in-memory value.
  static JsonValue value(platform::foundation::Json value);

  static const platform::foundation::Json& json(const JsonObject& object);
  static const platform::foundation::Json& json(const JsonValue& value);

  /// An analytics dictionary as a JSON object (booleans stay booleans).
  static platform::foundation::Json fromAnalytics(const AnalyticsDictionary& dictionary);

  /// Handles on parts of an existing document, sharing its lifetime.
  static JsonObject objectNode(const std::shared_ptr<const void>& document, const platform::foundation::Json& node);
  static JsonValue valueNode(const std::shared_ptr<const void>& document, const platform::foundation::Json& node);
};

}  // namespace platform::foundation
