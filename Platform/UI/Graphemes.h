#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace platform::ui {

/// The byte offsets at which the characters a reader sees (extended grapheme clusters) of the
/// UTF-8 `text` begin, followed by `text.size()`: {0} for the empty text. A byte that is not
/// valid UTF-8 counts as a character of its own.
std::vector<std::size_t> graphemeBoundaries(std::string_view text);

}  // namespace platform::ui
