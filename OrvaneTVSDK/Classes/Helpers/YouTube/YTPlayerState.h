#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

namespace otv {

/// The iframe player's state codes (the player has no state 4), as the page reports them. A case's number is its
/// position in the declaration.
enum class YTPlayerState { unstarted, ended, playing, paused, buffering, cued, unknown };

/// "-1", "0", "1", "2", "3", "5", "unknown".
std::string_view rawValue(YTPlayerState value);
/// The case whose raw value is exactly `text` (letter case counts), or nothing ("unknown" gives
/// `unknown`).
std::optional<YTPlayerState> fromRawValue(std::string_view text, std::type_identity<YTPlayerState>);
std::string_view caseName(YTPlayerState value);

/// Every case in declaration order, `unknown` last (7 entries).
const std::array<YTPlayerState, 7>& YTPlayerStateAllValues();
/// The first case of `YTPlayerStateAllValues()` whose raw value equals `text` exactly; `unknown` for
/// no text or no match.
YTPlayerState YTPlayerStateGetValue(std::optional<std::string_view> text);

}  // namespace otv
