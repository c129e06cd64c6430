#include "Services/API/Entities/OTVChannelConfigurationSocial.h"

namespace otv {

OTVChannelConfigurationSocial::OTVChannelConfigurationSocial(const platform::foundation::JsonObject& json) {
  json.read("facebook", facebook);
  json.read("twitter", twitter);
  json.read("twitchtv", twitchtv);
  json.read("google", google);
}

}  // namespace otv
