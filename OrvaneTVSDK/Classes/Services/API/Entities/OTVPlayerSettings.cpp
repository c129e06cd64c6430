#include "Services/API/Entities/OTVPlayerSettings.h"

#include "Extensions/String+Extensions.h"
#include "Platform/Foundation/RawValue.h"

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
  return platform::foundation::fromRawValue<OTVLanguage>(*language).value_or(OTVLanguage::en);
}

}  // namespace otv
