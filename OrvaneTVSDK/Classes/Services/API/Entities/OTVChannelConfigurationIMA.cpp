#include "Services/API/Entities/OTVChannelConfigurationIMA.h"

namespace otv {

OTVChannelConfigurationIMA::OTVChannelConfigurationIMA(const platform::foundation::JsonObject& json) {
  json.read("adTagUrl", adTagUrl);
}

}  // namespace otv
