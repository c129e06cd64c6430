#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// One queue point of a stream; only its id is kept. A value record.
struct OTVQueuePoint {
  std::optional<std::string> id;  // "_id"

  OTVQueuePoint() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default record).
  explicit OTVQueuePoint(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVQueuePoint&, const OTVQueuePoint&) = default;
};

}  // namespace otv
