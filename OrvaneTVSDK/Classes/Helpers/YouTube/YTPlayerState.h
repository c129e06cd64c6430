#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Common/RawRepresentable.h"

namespace otv {

/// The iframe player's state codes (the player has no state 4), as the page reports them. A case's number is its
/// position in the declaration.
enum class YTPlayerState { unstarted, ended, playing, paused, buffering, cued, unknown };

/// Raw values as the page sends them; case names as in code.
constexpr std::array<EnumCase<YTPlayerState>, 7> enumCases(YTPlayerState) {
  return {{
    {YTPlayerState::unstarted, "-1", "unstarted"},  {YTPlayerState::ended, "0", "ended"},
    {YTPlayerState::playing, "1", "playing"},       {YTPlayerState::paused, "2", "paused"},
    {YTPlayerState::buffering, "3", "buffering"},   {YTPlayerState::cued, "5", "cued"},
    {YTPlayerState::unknown, "unknown", "unknown"},
  }};
}

/// Every case in declaration order, `unknown` last (7 entries).
const std::array<YTPlayerState, 7>& YTPlayerStateAllValues();
/// The first case of `YTPlayerStateAllValues()` whose raw value equals `text` exactly; `unknown` for
/// no text or no match.
YTPlayerState YTPlayerStateGetValue(std::optional<std::string_view> text);

}  // namespace otv
