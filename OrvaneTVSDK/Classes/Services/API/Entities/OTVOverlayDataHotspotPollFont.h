#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

namespace otv {

/// The font families a poll's family texts name, each with a font file among the library's
/// resources. The family fields themselves are plain texts.
enum class OTVOverlayDataHotspotPollFont { roboto, robotoCondensed };

/// "Roboto", "Roboto Condensed".
std::string_view rawValue(OTVOverlayDataHotspotPollFont font);
/// The case whose raw value is exactly `text` (case-sensitive, untrimmed), or nothing.
std::optional<OTVOverlayDataHotspotPollFont> fromRawValue(std::string_view text,
                                                          std::type_identity<OTVOverlayDataHotspotPollFont>);
std::string_view caseName(OTVOverlayDataHotspotPollFont font);

/// Both families in declaration order.
const std::array<OTVOverlayDataHotspotPollFont, 2>& OTVOverlayDataHotspotPollFontAllFonts();

}  // namespace otv
