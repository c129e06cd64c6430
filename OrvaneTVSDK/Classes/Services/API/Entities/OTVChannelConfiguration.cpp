#include "Services/API/Entities/OTVChannelConfiguration.h"

namespace otv {

OTVChannelConfiguration::OTVChannelConfiguration(const platform::foundation::JsonObject& json) {
  json.read("poster.loading", posterLoading);
  json.read("poster.offline", posterOffline);
  json.read("broadcaster", broadcaster);
  json.read("social", social);
  json.read("firebase", firebase);
  json.read("channelId", channelId);
  json.read("online", online);
  json.read("live", live);
  json.read("src", src);
  json.read("type", type);
  json.read("streamId", streamId);
  json.read("analytics.mux", analyticsMUX);
  json.read("analytics.keen", analyticsKeen);
  json.read("advertisements.ima", advertisementsIMA);
}

}  // namespace otv
