#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::foundation {

/// Encodes text as one URL path segment: the unreserved characters (letters, digits, "-", ".",
/// "_", "~") stay, every other byte, "/" included, becomes "%XX" (upper-case hex).
std::string percentEncodePathSegment(std::string_view text);

/// Encodes text as one query value: like a path segment, and also keeps "/", "?", ":" and "@";
/// "&", "=", "+", ";" and "#" are always encoded, so the value can never split the query.
std::string percentEncodeQueryValue(std::string_view text);

/// Decodes every "%XX" (either case of hex digit) to its byte; other characters stay, "+"
/// included. Nothing when a "%" is not followed by two hexadecimal digits.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace platform::foundation
