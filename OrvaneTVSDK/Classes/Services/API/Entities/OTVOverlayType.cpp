#include "Services/API/Entities/OTVOverlayType.h"

#include "Platform/Foundation/RawValue.h"

namespace otv {

namespace {
constexpr platform::foundation::EnumCase<OTVOverlayType> kTypes[] = {
    {OTVOverlayType::unknown, "unknown", "unknown"},
    {OTVOverlayType::image, "Image", "image"},
    {OTVOverlayType::banner, "Banner", "banner"},
    {OTVOverlayType::headToHeadPoll, "Head-to-Head Poll", "headToHeadPoll"},
    {OTVOverlayType::twitter, "Twitter Feed", "twitter"},
};
}  // namespace

std::string_view rawValue(OTVOverlayType type) { return platform::foundation::rawValueOfCase(kTypes, type); }
std::optional<OTVOverlayType> fromRawValue(std::string_view text, std::type_identity<OTVOverlayType>) {
  return platform::foundation::caseWithRawValue(kTypes, text);
}
std::string_view caseName(OTVOverlayType type) { return platform::foundation::nameOfCase(kTypes, type); }

const std::array<OTVOverlayType, 4>& OTVOverlayTypeAllTypes() {
  static constexpr std::array<OTVOverlayType, 4> kAll = {OTVOverlayType::image, OTVOverlayType::banner,
                                                         OTVOverlayType::headToHeadPoll, OTVOverlayType::twitter};
  return kAll;
}

}  // namespace otv
