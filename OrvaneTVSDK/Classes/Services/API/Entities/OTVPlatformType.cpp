#include "Services/API/Entities/OTVPlatformType.h"

#include "Platform/Foundation/RawValue.h"

namespace otv {

namespace {
constexpr platform::foundation::EnumCase<OTVPlatformType> kTypes[] = {
    {OTVPlatformType::unknown, "unknown", "unknown"},
    {OTVPlatformType::videoTwitch, "video/twitch", "videoTwitch"},
    {OTVPlatformType::videoYouTube, "video/youtube", "videoYouTube"},
    {OTVPlatformType::videoOrvane, "video/orvane", "videoOrvane"},
};
}  // namespace

std::string_view rawValue(OTVPlatformType type) { return platform::foundation::rawValueOfCase(kTypes, type); }
std::optional<OTVPlatformType> fromRawValue(std::string_view text, std::type_identity<OTVPlatformType>) {
  return platform::foundation::caseWithRawValue(kTypes, text);
}
std::string_view caseName(OTVPlatformType type) { return platform::foundation::nameOfCase(kTypes, type); }

const std::array<OTVPlatformType, 4>& OTVPlatformTypeAllTypes() {
  static constexpr std::array<OTVPlatformType, 4> kAll = {OTVPlatformType::unknown, OTVPlatformType::videoTwitch,
                                                          OTVPlatformType::videoYouTube, OTVPlatformType::videoOrvane};
  return kAll;
}

}  // namespace otv
