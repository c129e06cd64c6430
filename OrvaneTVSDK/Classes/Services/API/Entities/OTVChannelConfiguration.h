#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/JsonObject.h"
#include "Services/API/Entities/OTVChannelConfigurationBroadcaster.h"
#include "Services/API/Entities/OTVChannelConfigurationFirebase.h"
#include "Services/API/Entities/OTVChannelConfigurationIMA.h"
#include "Services/API/Entities/OTVChannelConfigurationKeen.h"
#include "Services/API/Entities/OTVChannelConfigurationMUX.h"
#include "Services/API/Entities/OTVChannelConfigurationPoster.h"
#include "Services/API/Entities/OTVChannelConfigurationSocial.h"

namespace otv {

/// A channel's player configuration as the REST API delivers it. Nothing reads its fields.
/// A value record.
struct OTVChannelConfiguration {
  std::optional<OTVChannelConfigurationPoster> posterLoading;  // "poster.loading"
  std::optional<OTVChannelConfigurationPoster> posterOffline;  // "poster.offline"
  std::optional<OTVChannelConfigurationBroadcaster> broadcaster;
  std::optional<OTVChannelConfigurationSocial> social;
  std::optional<OTVChannelConfigurationFirebase> firebase;
  std::optional<std::string> channelId;
  bool online = false;
  bool live = false;  // a flag here, not a stream
  std::optional<std::string> src;
  std::optional<std::string> type;  // as text, not a platform type
  std::optional<std::string> streamId;
  std::optional<OTVChannelConfigurationMUX> analyticsMUX;       // "analytics.mux"
  std::optional<OTVChannelConfigurationKeen> analyticsKeen;     // "analytics.keen"
  std::optional<OTVChannelConfigurationIMA> advertisementsIMA;  // "advertisements.ima"

  OTVChannelConfiguration() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default record).
  explicit OTVChannelConfiguration(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVChannelConfiguration&, const OTVChannelConfiguration&) = default;
};

}  // namespace otv
