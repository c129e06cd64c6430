#pragma once

#include <optional>
#include <string_view>
#include <type_traits>

namespace otv {

enum class OTVBannerOverlayDataHotspotDismissStradling { default1, inside, outsideHorizontal, outsideVertical };

std::string_view rawValue(OTVBannerOverlayDataHotspotDismissStradling value);
/// The case whose raw value is exactly `text` (case-sensitive, untrimmed), or nothing.
std::optional<OTVBannerOverlayDataHotspotDismissStradling> fromRawValue(
    std::string_view text, std::type_identity<OTVBannerOverlayDataHotspotDismissStradling>);
std::string_view caseName(OTVBannerOverlayDataHotspotDismissStradling value);

}  // namespace otv
