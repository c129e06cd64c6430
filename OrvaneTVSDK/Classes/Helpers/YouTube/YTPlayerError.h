#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Common/RawRepresentable.h"

namespace otv {

/// The iframe player's error codes, as the page reports them. A case's number is its position in the
/// declaration.
enum class YTPlayerError {
  invalidParam,
  html5,
  videoNotFound,
  notEmbeddable,
  cannotFindVideo,
  sameAsNotEmbeddable,
  unknown
};

/// Raw values as the page sends them; case names as in code.
constexpr std::array<EnumCase<YTPlayerError>, 7> enumCases(YTPlayerError) {
  return {{
    {YTPlayerError::invalidParam, "2", "invalidParam"},
    {YTPlayerError::html5, "5", "html5"},
    {YTPlayerError::videoNotFound, "100", "videoNotFound"},
    {YTPlayerError::notEmbeddable, "101", "notEmbeddable"},
    {YTPlayerError::cannotFindVideo, "105", "cannotFindVideo"},
    {YTPlayerError::sameAsNotEmbeddable, "150", "sameAsNotEmbeddable"},
    {YTPlayerError::unknown, "unknown", "unknown"},
  }};
}

/// The error codes in declaration order, without `unknown` (6 entries).
const std::array<YTPlayerError, 6>& YTPlayerErrorAllValues();
/// The first case of `YTPlayerErrorAllValues()` whose raw value equals `text` exactly; `unknown` for
/// no text or no match.
YTPlayerError YTPlayerErrorGetValue(std::optional<std::string_view> text);

}  // namespace otv
