#include "Services/API/Entities/OTVChannelConfigurationFirebase.h"

namespace otv {

OTVChannelConfigurationFirebase::OTVChannelConfigurationFirebase(const platform::foundation::JsonObject& json) {
  json.read("apiKey", apiKey);
  json.read("authDomain", authDomain);
  json.read("databaseUrl", databaseUrl);
  json.read("projectId", projectId);
  json.read("storageBucket", storageBucket);
  json.read("messagingSenderId", messagingSenderId);
}

}  // namespace otv
