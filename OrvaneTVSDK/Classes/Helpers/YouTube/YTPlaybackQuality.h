#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

namespace otv {

/// The iframe player's playback quality names, as the page reports them. A case's number is its position in the
/// declaration.
enum class YTPlaybackQuality { small, medium, large, hd720, hd1080, highRes, auto_, def, unknown };

/// "small", "medium", "large", "hd720", "hd1080", "highres", "auto", "default", "unknown".
std::string_view rawValue(YTPlaybackQuality value);
/// The case whose raw value is exactly `text` (letter case counts), or nothing ("unknown" gives
/// `unknown`).
std::optional<YTPlaybackQuality> fromRawValue(std::string_view text, std::type_identity<YTPlaybackQuality>);
std::string_view caseName(YTPlaybackQuality value);

/// Every case in declaration order, `unknown` last (9 entries).
const std::array<YTPlaybackQuality, 9>& YTPlaybackQualityAllValues();
/// The first case of `YTPlaybackQualityAllValues()` whose raw value equals `text` exactly; `unknown` for
/// no text or no match.
YTPlaybackQuality YTPlaybackQualityGetValue(std::optional<std::string_view> text);

}  // namespace otv
