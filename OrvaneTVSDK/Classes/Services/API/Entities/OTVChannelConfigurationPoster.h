#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// A poster of a channel configuration.
/// A value record.
struct OTVChannelConfigurationPoster {
  std::optional<std::string> url;
  std::optional<std::string> title;
  std::optional<std::string> subtitle;

  OTVChannelConfigurationPoster() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default record).
  explicit OTVChannelConfigurationPoster(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVChannelConfigurationPoster&, const OTVChannelConfigurationPoster&) = default;
};

}  // namespace otv
