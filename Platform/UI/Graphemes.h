#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace platform::ui {

/// The byte offsets at which the characters a reader sees (extended grapheme clusters) of the
/// UTF-8 `text` begin, followed by `text.size()`: {0} for the empty text. A byte that is not
/// valid UTF-8 counts as a character of its own.
std::vector<std::size_t> graphemeBoundaries(std::string_view text);

/// Whether `text` begins with the characters of `prefix`: its bytes, with a character of `text`
/// ending where they end ("e" followed by a combining accent does not begin with "e").
bool beginsWithCharacters(std::string_view text, std::string_view prefix);

}  // namespace platform::ui
