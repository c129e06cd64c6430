#include "Platform/Foundation/LogText.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <type_traits>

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

namespace {

// The part of `text` a line carries: all of it up to `maxBytes` bytes, else the bytes before the
// character boundary at or before `maxBytes`.
std::string_view shownPart(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  return text.substr(0, utf8::boundaryAtOrBefore(text, maxBytes));
}

// What follows a cut value: its whole length.
std::string cutMarker(std::string_view text, std::string_view shown) {
  if (shown.size() == text.size()) return {};
  return "…[" + std::to_string(text.size()) + " bytes]";
}

// Appends `shown` escaped for one console line: control characters (C0, DEL and the C1 range,
// which some terminals take as the start of an escape sequence) through `appendControlEscape`'s
// forms, bytes that start no UTF-8 character as "\x{..}", and, when `quoted`, `"` and `\` after a
// backslash. Escapes are written whole: the cut has been made before.
void appendEscaped(std::string& line, std::string_view shown, bool quoted) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t at = 0; at < shown.size();) {
    const auto character = utf8::decode(shown, at);
    if (!character) {
      const auto byte = static_cast<unsigned char>(shown[at++]);
      line += "\\x{";
      line += kHex[byte >> 4];
      line += kHex[byte & 0x0F];
      line += '}';
      continue;
    }
    if (character->codePoint >= 0x80 && character->codePoint <= 0x9F) {
      line += "\\u{";
      line += kHex[character->codePoint >> 4];
      line += kHex[character->codePoint & 0x0F];
      line += '}';
    } else if (character->length == 1) {
      const char c = shown[at];
      if (!appendControlEscape(line, c)) {
        if (quoted && (c == '"' || c == '\\')) line += '\\';
        line += c;
      }
    } else {
      line += shown.substr(at, character->length);
    }
    at += character->length;
  }
}

}  // namespace

std::string quotedLogText(std::string_view text, std::size_t maxBytes) {
  const std::string_view shown = shownPart(text, maxBytes);
  std::string quoted = "\"";
  quoted.reserve(shown.size() + 2);
  appendEscaped(quoted, shown, true);
  quoted += '"';
  return quoted + cutMarker(text, shown);
}

std::string oneLineText(std::string_view text, std::size_t maxBytes) {
  const std::string_view shown = shownPart(text, maxBytes);
  std::string line;
  line.reserve(shown.size());
  appendEscaped(line, shown, false);
  return line + cutMarker(text, shown);
}

namespace {

using LeafFilter = std::function<std::string(std::string_view)>;

std::string dateText(const PropertyListDate& date) {
  // 978307200: seconds from 1970-01-01 to 2001-01-01.
  const auto seconds = static_cast<std::time_t>(std::floor(date.secondsSince2001)) + 978307200;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &utc);
  return buffer;
}

// The hexadecimal of `bytes` between "<" and ">": of the first `maxBytes` of them and then the
// cut's marker when there are more.
std::string dataText(std::string_view bytes, std::size_t maxBytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string_view shown = bytes.substr(0, maxBytes);
  std::string text = "<";
  text.reserve(2 * shown.size() + 2);
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  return text + cutMarker(bytes, shown) + ">";
}

// Writes a dictionary within the budget of `kLogDictionaryBytes`.
class DictionaryWriter {
 public:
  explicit DictionaryWriter(const LeafFilter& leaf) : leaf_(leaf) {}

  std::string take() { return std::move(text_); }

  void dictionary(const PropertyListDictionary& dictionary) {
    text_ += '{';
    std::size_t written = 0;
    for (const auto& [key, value] : dictionary) {
      if (written > 0) text_ += "; ";
      if (full()) {
        leftOut(dictionary.size() - written);
        break;
      }
      text_ += oneLineText(key) + " = ";
      this->value(value);
      ++written;
    }
    text_ += '}';
  }

 private:
  bool full() const { return text_.size() >= kLogDictionaryBytes; }
  void leftOut(std::size_t count) { text_ += "…[" + std::to_string(count) + " more]"; }

  void array(const PropertyListArray& array) {
    text_ += '(';
    for (std::size_t i = 0; i < array.size(); ++i) {
      if (i > 0) text_ += ", ";
      if (full()) {
        leftOut(array.size() - i);
        break;
      }
      value(array[i]);
    }
    text_ += ')';
  }

  void value(const PropertyListValue& value) {
    if (const auto* nested = value.get<PropertyListDictionary>()) return dictionary(*nested);
    if (const auto* elements = value.get<PropertyListArray>()) return array(*elements);
    // Text is handed on as it is held, never copied whole; raw bytes are written out whole only
    // for `leaf_` to see.
    if (const auto* text = value.get<std::string>()) return leaf(*text);
    if (const auto* data = value.get<PropertyListData>()) {
      if (leaf_) return leaf(dataText(data->bytes, data->bytes.size()));
      text_ += dataText(data->bytes, kLogValueBytes / 2);
      return;
    }
    return leaf(std::visit(
        [](const auto& held) -> std::string {
          using T = std::decay_t<decltype(held)>;
          if constexpr (std::is_same_v<T, PropertyListDate>) {
            return dateText(held);
          } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> ||
                               std::is_same_v<T, double>) {
            return logText(held);
          } else {
            return {};
          }
        },
        value.storage()));
  }

  void leaf(std::string_view text) { text_ += leaf_ ? oneLineText(leaf_(text)) : oneLineText(text); }

  const LeafFilter& leaf_;
  std::string text_;
};

}  // namespace

std::string logText(const PropertyListDictionary& dictionary, const LeafFilter& leaf) {
  DictionaryWriter writer(leaf);
  writer.dictionary(dictionary);
  return writer.take();
}

}  // namespace platform::foundation
