#include "Services/API/Entities/OTVPlayerSettings.h"

#include "Extensions/String+Extensions.h"

namespace otv {

OTVPlayerSettings::OTVPlayerSettings(const platform::foundation::JsonObject& json) {
  json.read("iOSAdTagUrl", iOSATagUrl);
  json.read("enableIMA3A", enableIMA3A);
  json.read("autoplay", autoplay);
  json.read("defaultMute", defaultMute);
  json.read("language", language);
  json.read("width", width);
  json.read("height", height);
  json.read("offlineScreen", offlineScreenUrl);
  offlineScreenUrl = fixUrlAddress(offlineScreenUrl);
  json.read("loadingScreen", loadingScreenUrl);
  loadingScreenUrl = fixUrlAddress(loadingScreenUrl);
}

OTVLanguage OTVPlayerSettings::getLanguage() const {
  if (!language) return OTVLanguage::en;
  for (auto candidate : OTVLanguageAllLanguages()) {
    if (rawValue(candidate) == *language) return candidate;
  }
  return OTVLanguage::en;
}

}  // namespace otv
