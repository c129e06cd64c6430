#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "Platform/Foundation/PropertyListValue.h"
#include "Platform/Foundation/RawValue.h"

namespace platform::foundation {

/// Values written the way the console lines show them:
/// - a double as the shortest text that reads back to the same value, with ".0" when whole
///   ("100.0", "184.3", "-0.5", "inf", "nan"); whole numbers below 1e16 in magnitude digit by
///   digit ("4000000.0"), larger ones and tiny fractions with an exponent ("1e+21", "1.5e-07");
/// - an integer in decimal; a boolean as "true"/"false"; text as it is;
/// - an enumeration case by its name;
/// - an optional as "nil" or "Optional(<value>)", text inside quoted ("Optional(\"s1\")").
std::string logText(double value);
std::string logText(std::int64_t value);
std::string logText(bool value);
std::string logText(std::string_view text);
inline std::string logText(const std::string& text) { return std::string(text); }
inline std::string logText(const char* text) { return std::string(text); }

template <RawRepresentable E>
std::string logText(E value) {
  return std::string(caseName(value));
}

/// The most bytes of one outside value that a console line carries. A longer value is cut at the
/// character boundary at or before this many bytes and "…[<n> bytes]" follows, n its whole length,
/// so a line stays short whatever a file or a server holds.
inline constexpr std::size_t kLogValueBytes = 1024;

/// Outside text quoted in a console line (also inside an optional or a list): escaped as
/// `oneLineText` escapes it, between `"`, with `"` and `\` escaped too, so the text can neither
/// end the quote nor start a line of its own. Text of more than `maxBytes` bytes is cut as
/// `oneLineText` cuts it, the marker after the closing quote.
std::string quotedLogText(std::string_view text, std::size_t maxBytes = kLogValueBytes);

/// Outside text (a server's answer, a record's field, an address, a library's message) for one
/// console line; every line that carries such text passes it through here or `quotedLogText`.
/// Line breaks, tabs and other control characters (C0, DEL and U+0080 to U+009F) are written as
/// the escapes \n, \r, \t and \u{1B} (the code in hexadecimal), and bytes that are not UTF-8 as
/// \x{FF}, so the text can start no line and no terminal escape; everything else is kept as it
/// is. Text of more than `maxBytes` bytes is cut before it is escaped, at the character boundary
/// at or before `maxBytes` (never inside a UTF-8 character or an escape), and "…[<n> bytes]"
/// follows, n its whole length.
std::string oneLineText(std::string_view text, std::size_t maxBytes = kLogValueBytes);

template <class T>
std::string logText(const std::optional<T>& value) {
  if (!value) return "nil";
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return "Optional(" + quotedLogText(*value) + ")";
  } else {
    return "Optional(" + logText(*value) + ")";
  }
}

/// The most text a dictionary is written as, give or take one value: the entries past it are left
/// out, "…[<n> more]" in their place.
inline constexpr std::size_t kLogDictionaryBytes = 16 * 1024;

/// A dictionary as one deterministic line: "{key = value; key2 = value2}", keys sorted, nested
/// dictionaries the same way, arrays as "(a, b)", keys and values through `oneLineText`, the
/// whole within `kLogDictionaryBytes`. `leaf`, when given, rewrites the text of every value that
/// is not a dictionary or an array (to mask secrets) before it is cut. Takes time in proportion
/// to what it writes and to the values it hands to `leaf`.
std::string logText(const PropertyListDictionary& dictionary,
                    const std::function<std::string(std::string_view)>& leaf = {});

}  // namespace platform::foundation
