#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// The broadcaster of a channel configuration.
/// A value record.
struct OTVChannelConfigurationBroadcaster {
  std::optional<std::string> icon;
  std::optional<std::string> name;
  std::optional<std::string> url;

  OTVChannelConfigurationBroadcaster() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default record).
  explicit OTVChannelConfigurationBroadcaster(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVChannelConfigurationBroadcaster&,
                         const OTVChannelConfigurationBroadcaster&) = default;
};

}  // namespace otv
