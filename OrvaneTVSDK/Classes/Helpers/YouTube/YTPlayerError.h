#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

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

/// "2", "5", "100", "101", "105", "150", "unknown".
std::string_view rawValue(YTPlayerError value);
/// The case whose raw value is exactly `text` (letter case counts), or nothing ("unknown" gives
/// `unknown`).
std::optional<YTPlayerError> fromRawValue(std::string_view text, std::type_identity<YTPlayerError>);
std::string_view caseName(YTPlayerError value);

/// The error codes in declaration order, without `unknown` (6 entries).
const std::array<YTPlayerError, 6>& YTPlayerErrorAllValues();
/// The first case of `YTPlayerErrorAllValues()` whose raw value equals `text` exactly; `unknown` for
/// no text or no match.
YTPlayerError YTPlayerErrorGetValue(std::optional<std::string_view> text);

}  // namespace otv
