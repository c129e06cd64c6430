#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// The ad tag of a channel configuration. A value record.
struct OTVChannelConfigurationIMA {
  std::optional<std::string> adTagUrl;

  OTVChannelConfigurationIMA() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default record).
  explicit OTVChannelConfigurationIMA(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVChannelConfigurationIMA&, const OTVChannelConfigurationIMA&) = default;
};

}  // namespace otv
