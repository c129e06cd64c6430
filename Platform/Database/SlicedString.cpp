#include "Platform/Database/SlicedString.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "Platform/Foundation/Utf8.h"

namespace platform::database {
namespace {

constexpr std::size_t npos = std::string_view::npos;

unsigned char byteAt(std::string_view text, std::size_t at) { return static_cast<unsigned char>(text[at]); }

int hexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the \uXXXX escape at `at`; -1 when there is none. Stops at the first byte that
// does not fit, so it reads nothing past the literal's closing quote.
int escapedUnit(std::string_view text, std::size_t at) {
  if (text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hexDigit(byteAt(text, i));
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

}  // namespace

SlicedString::SlicedString(std::size_t at) : at_(at + 1), searched_(at + 1), end_(npos) {}

SlicedString::Progress SlicedString::read(std::string_view text, std::size_t budget, std::size_t& scanned) {
  if (end_ == npos) {
    // The closing quote: the first one no backslash escapes. Escapes only matter here for the byte
    // after their backslash; the decoding judges them.
    const std::size_t from = searched_;
    const std::size_t stop = std::min(text.size(), from + budget);
    std::size_t i = from;
    while (i < stop && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    scanned += std::min(i, stop) - from;
    if (i >= stop) {
      if (i >= text.size()) return Progress::unreadable;
      searched_ = i;
      return Progress::more;
    }
    end_ = i;
    budget -= i - from;
    value_.reserve(end_ - at_);
  }
  return decode(text, budget, scanned);
}

SlicedString::Progress SlicedString::decode(std::string_view text, std::size_t budget, std::size_t& scanned) {
  const std::size_t from = at_;
  const std::size_t stop = std::min(end_, from + budget);
  std::size_t i = from;
  // Between here and the closing quote a backslash is always followed by the byte it escapes, and a
  // quote is always escaped: each check below meets the closing quote at the latest, which fails it.
  while (i < stop) {
    std::size_t plain = i;
    while (plain < stop && byteAt(text, plain) >= 0x20 && byteAt(text, plain) < 0x80 && text[plain] != '\\') ++plain;
    value_.append(text.data() + i, plain - i);
    i = plain;
    if (i >= stop) break;
    const unsigned char c = byteAt(text, i);
    if (c < 0x20) return Progress::unreadable;
    if (c >= 0x80) {
      // A character past ASCII must be well formed (RFC 3629); it ends before the closing quote.
      const auto character = foundation::utf8::decode(text, i);
      if (!character) return Progress::unreadable;
      value_.append(text.data() + i, character->length);
      i += character->length;
      continue;
    }
    const char escaped = text[i + 1];
    switch (escaped) {
      case '"':
      case '\\':
      case '/':
        value_ += escaped;
        break;
      case 'b':
        value_ += '\b';
        break;
      case 'f':
        value_ += '\f';
        break;
      case 'n':
        value_ += '\n';
        break;
      case 'r':
        value_ += '\r';
        break;
      case 't':
        value_ += '\t';
        break;
      case 'u': {
        const int unit = escapedUnit(text, i);
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return Progress::unreadable;
        auto point = static_cast<std::uint32_t>(unit);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          // The first half of a pair: the second must follow at once.
          const int second = escapedUnit(text, i + 6);
          if (second < 0xDC00 || second > 0xDFFF) return Progress::unreadable;
          point = 0x10000 + ((point - 0xD800) << 10) + static_cast<std::uint32_t>(second - 0xDC00);
          i += 6;
        }
        foundation::utf8::append(value_, point);
        i += 4;
        break;
      }
      default:
        return Progress::unreadable;
    }
    i += 2;
  }
  scanned += i - from;
  at_ = i;
  if (i < end_) return Progress::more;
  at_ = end_ + 1;
  return Progress::done;
}

}  // namespace platform::database
