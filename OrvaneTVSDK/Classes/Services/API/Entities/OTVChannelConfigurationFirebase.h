#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// Realtime-database settings of a channel configuration (nothing uses them: the client takes its
/// options from the host app's settings). A value record.
struct OTVChannelConfigurationFirebase {
  std::optional<std::string> apiKey;
  std::optional<std::string> authDomain;
  std::optional<std::string> databaseUrl;
  std::optional<std::string> projectId;
  std::optional<std::string> storageBucket;
  std::optional<std::string> messagingSenderId;

  OTVChannelConfigurationFirebase() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default record).
  explicit OTVChannelConfigurationFirebase(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVChannelConfigurationFirebase&, const OTVChannelConfigurationFirebase&) = default;
};

}  // namespace otv
