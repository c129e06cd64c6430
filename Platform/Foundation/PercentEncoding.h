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

/// Whether a path segment, as written in a URL, is "." or "..", also with its dots
/// percent-encoded ("%2E", "%2e."): HTTP clients remove such segments (or the one before them)
/// when they normalise the path, so a URL holding one does not reach the resource it names.
bool isDotSegment(std::string_view segment);

}  // namespace platform::foundation
