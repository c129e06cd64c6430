#include "Services/API/Entities/OTVOverlayDataHotspotPollFont.h"

#include "Platform/Foundation/RawValue.h"

namespace otv {

namespace {
using PollFont = OTVOverlayDataHotspotPollFont;
constexpr platform::foundation::EnumCase<PollFont> kFonts[] = {
    {PollFont::roboto, "Roboto", "roboto"},
    {PollFont::robotoCondensed, "Roboto Condensed", "robotoCondensed"},
};
}  // namespace

std::string_view rawValue(PollFont font) { return platform::foundation::rawValueOfCase(kFonts, font); }
std::optional<PollFont> fromRawValue(std::string_view text, std::type_identity<PollFont>) {
  return platform::foundation::caseWithRawValue(kFonts, text);
}
std::string_view caseName(PollFont font) { return platform::foundation::nameOfCase(kFonts, font); }

const std::array<PollFont, 2>& OTVOverlayDataHotspotPollFontAllFonts() {
  static constexpr std::array<PollFont, 2> kAll = {PollFont::roboto, PollFont::robotoCondensed};
  return kAll;
}

}  // namespace otv
