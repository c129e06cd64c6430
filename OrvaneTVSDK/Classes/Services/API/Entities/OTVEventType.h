#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// The kind of an event: free texts, as they arrive. A value record.
struct OTVEventType {
  std::optional<std::string> type;
  std::optional<std::string> name;

  OTVEventType() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default record).
  explicit OTVEventType(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVEventType&, const OTVEventType&) = default;
};

}  // namespace otv
