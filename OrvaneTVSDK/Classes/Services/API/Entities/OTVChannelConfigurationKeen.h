#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// Analytics ids of a channel configuration (nothing uses them). A value record.
struct OTVChannelConfigurationKeen {
  std::optional<std::string> projectId;
  std::optional<std::string> writeKey;

  OTVChannelConfigurationKeen() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default record).
  explicit OTVChannelConfigurationKeen(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVChannelConfigurationKeen&, const OTVChannelConfigurationKeen&) = default;
};

}  // namespace otv
