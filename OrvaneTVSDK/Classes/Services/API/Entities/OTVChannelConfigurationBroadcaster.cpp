#include "Services/API/Entities/OTVChannelConfigurationBroadcaster.h"

namespace otv {

OTVChannelConfigurationBroadcaster::OTVChannelConfigurationBroadcaster(const platform::foundation::JsonObject& json) {
  json.read("icon", icon);
  json.read("name", name);
  json.read("url", url);
}

}  // namespace otv
