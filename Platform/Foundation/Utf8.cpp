#include "Platform/Foundation/Utf8.h"

namespace platform::foundation::utf8 {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::optional<Character> decode(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return Character{lead, 1};
  std::size_t length = 0;
  char32_t codePoint = 0;
  char32_t smallest = 0;  // below this the form is overlong
  if ((lead & 0xE0) == 0xC0) {
    length = 2, codePoint = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, codePoint = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, codePoint = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!isContinuation(byte)) return std::nullopt;
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return std::nullopt;
  return Character{codePoint, length};
}

void append(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

bool isValid(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto character = decode(text, at);
    if (!character) return false;
    at += character->length;
  }
  return true;
}

std::vector<std::size_t> characterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size();) {
    starts.push_back(at);
    const auto character = decode(text, at);
    at += character ? character->length : 1;
  }
  return starts;
}

std::size_t boundaryAtOrBefore(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  // A character is at most four bytes long, so its start is at most three bytes back.
  for (std::size_t back = 1; back <= 3 && back <= at && isContinuation(static_cast<unsigned char>(text[at - back + 1]));
       ++back) {
    const auto character = decode(text, at - back);
    if (character && character->length > back) return at - back;
  }
  return at;
}

std::string_view firstCharacters(std::string_view text, std::size_t count) {
  const auto starts = characterStarts(text);
  return count < starts.size() ? text.substr(0, starts[count]) : text;
}

std::string_view lastCharacters(std::string_view text, std::size_t count) {
  if (count == 0) return text.substr(text.size());
  const auto starts = characterStarts(text);
  return count < starts.size() ? text.substr(starts[starts.size() - count]) : text;
}

std::string repair(std::string_view text) {
  std::string repaired;
  repaired.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (const auto character = decode(text, at)) {
      repaired.append(text.substr(at, character->length));
      at += character->length;
    } else {
      repaired.append(kReplacement);
      ++at;
    }
  }
  return repaired;
}

}  // namespace platform::foundation::utf8
