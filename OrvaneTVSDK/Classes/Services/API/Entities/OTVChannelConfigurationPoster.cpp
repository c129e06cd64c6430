#include "Services/API/Entities/OTVChannelConfigurationPoster.h"

namespace otv {

OTVChannelConfigurationPoster::OTVChannelConfigurationPoster(const platform::foundation::JsonObject& json) {
  json.read("url", url);
  json.read("title", title);
  json.read("subtitle", subtitle);
}

}  // namespace otv
