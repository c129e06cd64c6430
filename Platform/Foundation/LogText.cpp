#include "Platform/Foundation/LogText.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include "Platform/Foundation/Utf8.h"

namespace platform::foundation {

std::string logText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  // Whole numbers of up to sixteen digits are written digit by digit ("4000000.0", not "4e+06").
  const bool wholeInFull = value == std::trunc(value) && std::fabs(value) < 1e16;
  const auto result = wholeInFull ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                                  : std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string logText(std::int64_t value) { return std::to_string(value); }

std::string logText(bool value) { return value ? "true" : "false"; }

std::string logText(std::string_view text) { return std::string(text); }

namespace {

// Writes a control character as an escape ("\n", "\r", "\t", else "\u{1B}"); false for any
// other character, which the caller writes itself.
bool appendControlEscape(std::string& line, char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  if (c == '\n') {
    line += "\\n";
  } else if (c == '\r') {
    line += "\\r";
  } else if (c == '\t') {
    line += "\\t";
  } else if (byte < 0x20 || byte == 0x7F) {
    line += "\\u{";
    if (byte >= 0x10) line += kHex[byte >> 4];
    line += kHex[byte & 0x0F];
    line += '}';
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string quotedLogText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const auto character = utf8::decode(text, at);
    if (!character) {
      // A byte that starts no UTF-8 character is written as "\x{..}".
      const auto byte = static_cast<unsigned char>(text[at++]);
      quoted += "\\x{";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0x0F];
      quoted += '}';
      continue;
    }
    for (const char c : text.substr(at, character->length)) {
      if (appendControlEscape(quoted, c)) continue;
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    at += character->length;
  }
  quoted += '"';
  return quoted;
}

std::string oneLineText(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    if (!appendControlEscape(line, c)) line += c;
  }
  return line;
}

namespace {

using LeafFilter = std::function<std::string(const std::string&)>;

std::string dateText(const PropertyListDate& date) {
  // 978307200: seconds from 1970-01-01 to 2001-01-01.
  const auto seconds = static_cast<std::time_t>(std::floor(date.secondsSince2001)) + 978307200;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &utc);
  return buffer;
}

std::string dataText(const PropertyListData& data) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "<";
  for (const char c : data.bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  return text + ">";
}

std::string valueText(const PropertyListValue& value, const LeafFilter& leaf) {
  if (const auto* dictionary = value.get<PropertyListDictionary>()) return logText(*dictionary, leaf);
  if (const auto* array = value.get<PropertyListArray>()) {
    std::string text = "(";
    for (std::size_t i = 0; i < array->size(); ++i) {
      if (i > 0) text += ", ";
      text += valueText((*array)[i], leaf);
    }
    return text + ")";
  }
  std::string text = std::visit(
      [](const auto& held) -> std::string {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, PropertyListDate>) {
          return dateText(held);
        } else if constexpr (std::is_same_v<T, PropertyListData>) {
          return dataText(held);
        } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                             std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) {
          return logText(held);
        } else {
          return {};
        }
      },
      value.storage());
  return oneLineText(leaf ? leaf(text) : text);
}

}  // namespace

std::string logText(const PropertyListDictionary& dictionary, const LeafFilter& leaf) {
  std::string text = "{";
  bool first = true;
  for (const auto& [key, value] : dictionary) {
    if (!first) text += "; ";
    first = false;
    text += oneLineText(key) + " = " + valueText(value, leaf);
  }
  return text + "}";
}

}  // namespace platform::foundation
