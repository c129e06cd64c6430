#pragma once

#include <cstddef>
#include <string_view>

namespace platform::foundation {

/// The deepest nesting of arrays and objects accepted from outside. Parsed values are copied,
/// compared and printed recursively, so deeper text is refused before it is parsed.
inline constexpr int kMaxJsonDepth = 512;

/// The most commas and opening brackets accepted from outside, which bounds the values of a text
/// to about as many. Parsing costs far more per value than per byte (a megabyte of "0," holds half
/// a million values), so this keeps the work on a text within its length limit short; a channel
/// record with ten overlays holds about 2,000 values.
inline constexpr std::size_t kMaxJsonValues = 65536;

/// Why JSON text from outside is refused before it is parsed.
enum class JsonBoundsProblem { none, tooDeep, tooManyValues };

/// Whether JSON text nests arrays and objects at most `kMaxJsonDepth` deep and holds at most
/// `maxValues` commas and opening brackets (those inside strings do not count). Looks at the
/// brackets and commas only: the text may still be invalid JSON.
JsonBoundsProblem jsonBoundsProblem(std::string_view text, std::size_t maxValues = kMaxJsonValues);

/// The nesting and the commas and opening brackets counted so far in JSON text read in parts.
struct JsonBoundsCount {
  int depth = 0;
  std::size_t values = 0;
};

/// As above for the next part of a text, counting on from `count`; a part holds whole strings (a
/// string cut between parts would be misread).
JsonBoundsProblem jsonBoundsProblem(std::string_view part, JsonBoundsCount& count, std::size_t maxValues);

}  // namespace platform::foundation
