#include "Services/API/Entities/OTVBannerOverlayDataHotspotDismissPosition.h"

#include "Platform/Foundation/RawValue.h"

namespace otv {

namespace {
constexpr platform::foundation::EnumCase<OTVBannerOverlayDataHotspotDismissPosition> kCases[] = {
    {OTVBannerOverlayDataHotspotDismissPosition::centerTop, "center_top", "centerTop"},
    {OTVBannerOverlayDataHotspotDismissPosition::rightTop, "right_top", "rightTop"},
    {OTVBannerOverlayDataHotspotDismissPosition::rightMiddle, "right_middle", "rightMiddle"},
    {OTVBannerOverlayDataHotspotDismissPosition::rightBottom, "right_bottom", "rightBottom"},
    {OTVBannerOverlayDataHotspotDismissPosition::centerBottom, "center_bottom", "centerBottom"},
    {OTVBannerOverlayDataHotspotDismissPosition::leftBottom, "left_bottom", "leftBottom"},
    {OTVBannerOverlayDataHotspotDismissPosition::leftMiddle, "left_middle", "leftMiddle"},
    {OTVBannerOverlayDataHotspotDismissPosition::leftTop, "left_top", "leftTop"},
};
}  // namespace

std::string_view rawValue(OTVBannerOverlayDataHotspotDismissPosition value) {
  return platform::foundation::rawValueOfCase(kCases, value);
}
std::optional<OTVBannerOverlayDataHotspotDismissPosition> fromRawValue(
    std::string_view text, std::type_identity<OTVBannerOverlayDataHotspotDismissPosition>) {
  return platform::foundation::caseWithRawValue(kCases, text);
}
std::string_view caseName(OTVBannerOverlayDataHotspotDismissPosition value) {
  return platform::foundation::nameOfCase(kCases, value);
}

}  // namespace otv
