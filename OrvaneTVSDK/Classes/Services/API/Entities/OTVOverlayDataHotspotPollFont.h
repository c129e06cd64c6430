#pragma once

#include <array>

#include "Common/RawRepresentable.h"

namespace otv {

/// The font families a poll's family texts name, each with a font file among the library's
/// resources. The family fields themselves are plain texts.
enum class OTVOverlayDataHotspotPollFont { roboto, robotoCondensed };

/// Raw values "Roboto", "Roboto Condensed".
constexpr std::array<EnumCase<OTVOverlayDataHotspotPollFont>, 2> enumCases(OTVOverlayDataHotspotPollFont) {
  return {{
      {OTVOverlayDataHotspotPollFont::roboto, "Roboto", "roboto"},
      {OTVOverlayDataHotspotPollFont::robotoCondensed, "Roboto Condensed", "robotoCondensed"},
  }};
}

/// Both families in declaration order.
inline const std::array<OTVOverlayDataHotspotPollFont, 2>& OTVOverlayDataHotspotPollFontAllFonts() {
  static constexpr auto kAll = allCases<OTVOverlayDataHotspotPollFont>();
  return kAll;
}

}  // namespace otv
