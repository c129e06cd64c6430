#pragma once

#include <optional>
#include <string_view>
#include <type_traits>

namespace otv {

enum class OTVBannerOverlayDataHotspotDismissStyle { icon, iconWithText };

std::string_view rawValue(OTVBannerOverlayDataHotspotDismissStyle value);
/// The case whose raw value is exactly `text` (case-sensitive, untrimmed), or nothing.
std::optional<OTVBannerOverlayDataHotspotDismissStyle> fromRawValue(
    std::string_view text, std::type_identity<OTVBannerOverlayDataHotspotDismissStyle>);
std::string_view caseName(OTVBannerOverlayDataHotspotDismissStyle value);

}  // namespace otv
