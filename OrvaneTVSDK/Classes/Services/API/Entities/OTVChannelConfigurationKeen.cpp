#include "Services/API/Entities/OTVChannelConfigurationKeen.h"

namespace otv {

OTVChannelConfigurationKeen::OTVChannelConfigurationKeen(const platform::foundation::JsonObject& json) {
  json.read("projectId", projectId);
  json.read("writeKey", writeKey);
}

}  // namespace otv
