#include "Services/API/Entities/OTVBannerOverlayDataHotspotDismissStyle.h"

#include "Platform/Foundation/RawValue.h"

namespace otv {

namespace {
constexpr platform::foundation::EnumCase<OTVBannerOverlayDataHotspotDismissStyle> kCases[] = {
    {OTVBannerOverlayDataHotspotDismissStyle::icon, "icon", "icon"},
    {OTVBannerOverlayDataHotspotDismissStyle::iconWithText, "icon_with_text", "iconWithText"},
};
}  // namespace

std::string_view rawValue(OTVBannerOverlayDataHotspotDismissStyle value) {
  return platform::foundation::rawValueOfCase(kCases, value);
}
std::optional<OTVBannerOverlayDataHotspotDismissStyle> fromRawValue(
    std::string_view text, std::type_identity<OTVBannerOverlayDataHotspotDismissStyle>) {
  return platform::foundation::caseWithRawValue(kCases, text);
}
std::string_view caseName(OTVBannerOverlayDataHotspotDismissStyle value) {
  return platform::foundation::nameOfCase(kCases, value);
}

}  // namespace otv
