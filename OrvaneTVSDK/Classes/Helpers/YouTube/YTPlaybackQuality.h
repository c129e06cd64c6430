#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Common/RawRepresentable.h"

namespace otv {

/// The iframe player's playback quality names, as the page reports them. A case's number is its position in the
/// declaration.
enum class YTPlaybackQuality { small, medium, large, hd720, hd1080, highRes, auto_, def, unknown };

/// Raw values as the page sends them; case names as in code.
constexpr std::array<EnumCase<YTPlaybackQuality>, 9> enumCases(YTPlaybackQuality) {
  return {{
    {YTPlaybackQuality::small, "small", "small"},       {YTPlaybackQuality::medium, "medium", "medium"},
    {YTPlaybackQuality::large, "large", "large"},       {YTPlaybackQuality::hd720, "hd720", "hd720"},
    {YTPlaybackQuality::hd1080, "hd1080", "hd1080"},    {YTPlaybackQuality::highRes, "highres", "highRes"},
    {YTPlaybackQuality::auto_, "auto", "auto"},         {YTPlaybackQuality::def, "default", "def"},
    {YTPlaybackQuality::unknown, "unknown", "unknown"},
  }};
}

/// Every case in declaration order, `unknown` last (9 entries).
const std::array<YTPlaybackQuality, 9>& YTPlaybackQualityAllValues();
/// The first case of `YTPlaybackQualityAllValues()` whose raw value equals `text` exactly; `unknown` for
/// no text or no match.
YTPlaybackQuality YTPlaybackQualityGetValue(std::optional<std::string_view> text);

}  // namespace otv
