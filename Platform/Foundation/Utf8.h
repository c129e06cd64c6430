#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::foundation::utf8 {

/// One character read from UTF-8 text: its code point and how many bytes it takes.
struct Character {
  char32_t codePoint = 0;
  std::size_t length = 0;
};

/// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
/// U+10FFFF).
bool isValid(std::string_view text);

/// The character that starts at byte `at`; nothing when `at` is at or past the end or the bytes
/// there are not a well-formed character.
std::optional<Character> decode(std::string_view text, std::size_t at);

/// Writes `codePoint` (at most U+10FFFF, not a surrogate) at the end of `out` in UTF-8.
void append(std::string& out, char32_t codePoint);

/// Where each character of `text` begins. A byte that starts no well-formed character counts as
/// a character of its own.
std::vector<std::size_t> characterStarts(std::string_view text);

/// The character boundary at or before byte `at`: `at` itself unless it falls inside a
/// well-formed character, else where that character begins. `text.size()` when `at` is past the
/// end.
std::size_t boundaryAtOrBefore(std::string_view text, std::size_t at);

/// The first `count` characters of `text` (all of it when it is shorter).
std::string_view firstCharacters(std::string_view text, std::size_t count);
/// The last `count` characters of `text` (all of it when it is shorter).
std::string_view lastCharacters(std::string_view text, std::size_t count);

/// `text` with every byte that starts no well-formed character replaced by U+FFFD.
std::string repair(std::string_view text);

}  // namespace platform::foundation::utf8
