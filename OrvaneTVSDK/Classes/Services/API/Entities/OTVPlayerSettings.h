#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/JsonObject.h"
#include "Services/API/Entities/OTVLanguage.h"

namespace otv {

/// The player settings a channel carries under "playerSettings". Nothing reads its fields.
/// A value record.
struct OTVPlayerSettings {
  std::optional<std::string> iOSATagUrl;  // "iOSAdTagUrl"
  bool enableIMA3A = false;
  bool autoplay = false;
  bool defaultMute = false;
  std::optional<std::string> language;  // see getLanguage()
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::optional<std::string> offlineScreenUrl;  // "offlineScreen", made absolute with the asset host
  std::optional<std::string> loadingScreenUrl;  // "loadingScreen", made absolute with the asset host

  OTVPlayerSettings() = default;
  /// Decodes from one JSON object; never fails. Each relative screen address completed writes
  /// one "Host " line, the offline screen's first.
  explicit OTVPlayerSettings(const platform::foundation::JsonObject& json);

  /// The language `language` names exactly; `en` otherwise.
  OTVLanguage getLanguage() const;

  friend bool operator==(const OTVPlayerSettings&, const OTVPlayerSettings&) = default;
};

}  // namespace otv
