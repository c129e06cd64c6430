#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// The social-network links of a channel configuration.
/// A value record.
struct OTVChannelConfigurationSocial {
  std::optional<std::string> facebook;
  std::optional<std::string> twitter;
  std::optional<std::string> twitchtv;
  std::optional<std::string> google;

  OTVChannelConfigurationSocial() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default record).
  explicit OTVChannelConfigurationSocial(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVChannelConfigurationSocial&, const OTVChannelConfigurationSocial&) = default;
};

}  // namespace otv
