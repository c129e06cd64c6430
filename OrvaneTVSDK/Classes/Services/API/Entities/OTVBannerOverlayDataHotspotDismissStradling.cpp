#include "Services/API/Entities/OTVBannerOverlayDataHotspotDismissStradling.h"

#include "Platform/Foundation/RawValue.h"

namespace otv {

namespace {
constexpr platform::foundation::EnumCase<OTVBannerOverlayDataHotspotDismissStradling> kCases[] = {
    {OTVBannerOverlayDataHotspotDismissStradling::default1, "default", "default1"},
    {OTVBannerOverlayDataHotspotDismissStradling::inside, "inside", "inside"},
    {OTVBannerOverlayDataHotspotDismissStradling::outsideHorizontal, "outside_horizontal", "outsideHorizontal"},
    {OTVBannerOverlayDataHotspotDismissStradling::outsideVertical, "outside_vertical", "outsideVertical"},
};
}  // namespace

std::string_view rawValue(OTVBannerOverlayDataHotspotDismissStradling value) {
  return platform::foundation::rawValueOfCase(kCases, value);
}
std::optional<OTVBannerOverlayDataHotspotDismissStradling> fromRawValue(
    std::string_view text, std::type_identity<OTVBannerOverlayDataHotspotDismissStradling>) {
  return platform::foundation::caseWithRawValue(kCases, text);
}
std::string_view caseName(OTVBannerOverlayDataHotspotDismissStradling value) {
  return platform::foundation::nameOfCase(kCases, value);
}

}  // namespace otv
