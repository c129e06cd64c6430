#pragma once

#include <string_view>

namespace platform::foundation {

/// The deepest nesting of arrays and objects accepted from outside. Parsed values are copied,
/// compared and printed recursively, so deeper text is refused before it is parsed.
inline constexpr int kMaxJsonDepth = 512;

/// Whether JSON text nests arrays and objects at most `kMaxJsonDepth` deep (brackets inside
/// strings do not count). Looks at the brackets only: the text may still be invalid JSON.
bool isWithinJsonDepth(std::string_view text);

}  // namespace platform::foundation
