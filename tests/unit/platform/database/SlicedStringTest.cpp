// A JSON string literal read a part at a time, held against nlohmann's reader of the same literal:
// the same string, or refused by both, wherever its parts are cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Platform/Database/SlicedString.h"

namespace otvtest {
namespace {

using platform::database::SlicedString;

// What nlohmann's reader makes of the string literal at the start of `text` (the first token of
// "[" + text): the string, or nothing when it refuses it.
std::optional<std::string> nlohmannReading(const std::string& text) {
  struct FirstString : nlohmann::json_sax<nlohmann::json> {
    std::optional<std::string> read;
    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_unsigned(number_unsigned_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool string(string_t& value) override {
      read = value;
      return false;
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return false; }
    bool key(string_t&) override { return false; }
    bool end_object() override { return false; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
  } first;
  nlohmann::json::sax_parse("[" + text, &first);
  return first.read;
}

// The literal at the start of `text` read in parts: the first part of `first` bytes, the others of
// `each`. Checks that no part reads more than its budget and one character or escape.
std::optional<std::string> readInParts(const std::string& text, std::size_t first, std::size_t each,
                                       std::size_t* end = nullptr) {
  SlicedString reading(0);
  for (std::size_t part = 0, budget = first;; ++part, budget = each) {
    // More parts than twice the bytes (finding the closing quote, then decoding): the reading is
    // stuck.
    if (part > 2 * text.size() + 2) {
      ADD_FAILURE() << "no end after " << part << " parts";
      return std::nullopt;
    }
    const std::size_t from = reading.position();
    std::size_t scanned = 0;
    const auto progress = reading.read(text, budget, scanned);
    // A \u escape pair is the longest thing read whole: 12 bytes.
    EXPECT_LE(scanned, budget + 11);
    EXPECT_LE(reading.position() - from, budget + 12);
    if (progress == SlicedString::Progress::unreadable) return std::nullopt;
    if (progress == SlicedString::Progress::done) {
      if (end) *end = reading.position();
      return reading.take();
    }
    EXPECT_GT(scanned, 0u) << "a part reads something";
  }
}

std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "<%02X>", c);
      out += escaped;
    }
  }
  return out;
}

// Reads the literal at the start of `literal` (followed by more text, as in a message) in parts cut
// at `cuts`, and holds each reading against nlohmann's: the same string, ending where a whole
// reading of the text read ends, or refused by both.
void expectReadAsNlohmannDoes(const std::string& literal,
                              const std::vector<std::pair<std::size_t, std::size_t>>& cuts) {
  const std::string text = literal + " ,1]";
  const std::optional<std::string> expected = nlohmannReading(text);
  for (const auto& [first, each] : cuts) {
    std::size_t end = 0;
    const std::optional<std::string> read = readInParts(text, first, each, &end);
    ASSERT_EQ(read.has_value(), expected.has_value())
        << printable(literal) << " cut after " << first << ", then every " << each;
    if (!read) continue;
    EXPECT_EQ(*read, *expected) << printable(literal) << " cut after " << first << ", then every " << each;
    EXPECT_EQ(nlohmann::json::parse(text.substr(0, end), nullptr, false), nlohmann::json(*expected))
        << printable(literal) << " ends at " << end;
  }
}

// Every first cut, then parts of one byte, of a few bytes, and whole.
std::vector<std::pair<std::size_t, std::size_t>> everyCut(std::size_t length) {
  std::vector<std::pair<std::size_t, std::size_t>> cuts;
  for (std::size_t first = 1; first <= length + 1; ++first) {
    for (std::size_t each : {1, 2, 3, 5, 7, 13, 1 << 20}) cuts.push_back({first, each});
  }
  return cuts;
}

const std::vector<std::pair<std::size_t, std::size_t>> kWholeAndByByte = {{1 << 20, 1 << 20}, {1, 1}};

TEST(SlicedStringTest, ReadsWhatNlohmannReadsWhereverItsPartsAreCut) {
  struct Case {
    const char* name;
    std::string content;  // between the quotes
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"plain", "a plain text, with spaces"},
      {"every simple escape", R"(\" \\ \/ \b \f \n \r \t)"},
      {"escapes back to back", R"(\"\\\/\b\f\n\r\t\"\\)"},
      {"a backslash before the closing quote, escaped", R"(ends with \\)"},
      {"\\u escapes of one to three bytes", R"(\u0041\u00e9\u00E9\u07ff\u0800\u20ac\uffff\uFFFF)"},
      {"\\u0000 and control characters escaped", R"(\u0000\u0001\u001f\u007f)"},
      {"surrogate pairs", R"(\ud83d\ude00 \uD83D\uDE00\ud800\udc00\udbff\udfff)"},
      {"UTF-8 of every length, at its edges", "\u0080\u07ff\u0800\ud7ff\ue000\uffff\U00010000\U0010ffff é€😀"},
      {"DEL as it is", "\x7f"},
      {"escapes and characters mixed", R"(a\u00e9é\n😀\ud83d\ude00€\"z)"},
      // Refused.
      {"an unknown escape", R"(\x41)"},
      {"\\U", R"(\U0041)"},
      {"an escaped quote at the end: never closed", R"(abc\")"},
      {"a backslash alone at the end: never closed", "abc\\"},
      {"\\u with three hex digits", R"(\u041)"},
      {"\\u with a letter past F", R"(\u004g)"},
      {"\\u with a space", R"(\u 041)"},
      {"a lone first half", R"(\ud83d)"},
      {"a lone first half then text", R"(\ud83dx)"},
      {"a first half then another", R"(\ud83d\ud83d)"},
      {"a first half then a character", R"(\ud83d\u0041)"},
      {"a first half then a simple escape", R"(\ud83d\n)"},
      {"a first half then a broken escape", R"(\ud83d\ude0)"},
      {"a lone second half", R"(\ude00)"},
      {"halves in the wrong order", R"(\ude00\ud83d)"},
      {"a tab as it is", "a\tb"},
      {"a line break as it is", "a\nb"},
      {"a NUL byte as it is", std::string("a\0b", 3)},
      {"0x1f as it is", "a\x1f"},
      {"a continuation byte alone", "a\x80z"},
      {"an overlong two-byte form", "\xc0\xaf"},
      {"an overlong two-byte form of 0x7f", "\xc1\xbf"},
      {"an overlong three-byte form", "\xe0\x9f\xbf"},
      {"an overlong four-byte form", "\xf0\x8f\xbf\xbf"},
      {"a surrogate in UTF-8", "\xed\xa0\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80"},
      {"0xf5", "\xf5\x80\x80\x80"},
      {"0xff", "\xff"},
      {"a two-byte character cut short", "\xc3z"},
      {"a three-byte character cut short", "\xe2\x82z"},
      {"a four-byte character cut short", "\xf0\x9f\x98z"},
      {"a character cut short by the closing quote", "\xe2\x82"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string literal = "\"" + c.content + "\"";
    expectReadAsNlohmannDoes(literal, everyCut(literal.size()));
  }
}

// Every byte, every pair of bytes with a first byte past ASCII, and the edges of every longer
// UTF-8 form; every \u escape and the edges of every pair.
TEST(SlicedStringTest, ReadsEveryByteAndEscapeAsNlohmannDoes) {
  const auto check = [](const std::string& content) {
    expectReadAsNlohmannDoes("\"a" + content + "z\"", kWholeAndByByte);
  };
  const auto byte = [](unsigned value) { return std::string(1, static_cast<char>(value)); };
  for (unsigned first = 0; first < 256; ++first) {
    if (first == '"') continue;
    check(byte(first));
    if (first < 0x80) continue;
    for (unsigned second = 0; second < 256; ++second) {
      if (second == '"') continue;
      check(byte(first) + byte(second));
    }
  }
  const std::vector<unsigned> edges = {0x00, 0x41, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xff};
  for (unsigned lead = 0xe0; lead < 0x100; ++lead) {
    for (unsigned second : edges) {
      for (unsigned third : edges) {
        check(byte(lead) + byte(second) + byte(third));
        if (lead < 0xf0) continue;
        for (unsigned fourth : edges) check(byte(lead) + byte(second) + byte(third) + byte(fourth));
      }
    }
  }
  for (unsigned unit = 0; unit <= 0xffff; ++unit) {
    char escape[8];
    std::snprintf(escape, sizeof escape, unit % 2 ? "\\u%04x" : "\\u%04X", unit);
    check(escape);
  }
  const std::vector<const char*> halves = {"d800", "dbff", "dc00", "dfff", "d7ff", "e000", "0041"};
  for (const char* first : halves) {
    for (const char* second : halves) check(std::string("\\u") + first + "\\u" + second);
  }
}

// Literals made of random pieces, valid and not, read in parts cut at random places.
TEST(SlicedStringTest, ReadsRandomLiteralsAsNlohmannDoes) {
  // Whole characters and escapes first, then pieces that may or may not join into some.
  const std::vector<std::string> pieces = {"a", "plain text", " ", "\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r",
                                           "\\t", "\\u0041", "\\u00e9", "\\u20AC", "é", "€", "😀", "\\ud83d\\ude00",
                                           // Not always valid.
                                           "\\ud83d", "\\ude00", "\\u", "\\x", "\\", "\xc3", "\xa9", "\xe2", "\x82",
                                           "\xf0\x9f", "\x98\x80", "\x01", std::string(1, '\0'), "\x7f", "\xff",
                                           "\xed\xa0\x80"};
  const std::size_t validPieces = 18;
  std::mt19937 random(20240611);
  for (int i = 0; i < 3000; ++i) {
    std::string content;
    const int count = 1 + static_cast<int>(random() % 12);
    // Mostly whole ones, so that many literals are read.
    for (int p = 0; p < count; ++p) {
      const std::size_t pick = random() % 8 ? random() % validPieces : random() % pieces.size();
      content += pieces[pick];
    }
    const std::string literal = "\"" + content + "\"";
    const std::size_t first = 1 + random() % (literal.size() + 1);
    const std::size_t each = 1 + random() % 8;
    SCOPED_TRACE(i);
    expectReadAsNlohmannDoes(literal, {{first, each}, {1 << 20, 1 << 20}});
  }
}

// A long literal takes its room once, no more than its own length (escapes only shorten it), and
// the parts a reading of it is cut into hold no more than their budget.
TEST(SlicedStringTest, ALongLiteralTakesItsRoomOnceAndIsReadABudgetAPart) {
  std::string content;
  while (content.size() < 1000000) content += R"(some text é€😀 \u00e9\ud83d\ude00\n\"\\)";
  const std::string literal = "\"" + content + "\"";
  const std::string text = literal + "}";
  SlicedString reading(0);
  constexpr std::size_t kBudget = 4096;
  int parts = 0;
  auto progress = SlicedString::Progress::more;
  while (progress == SlicedString::Progress::more) {
    ASSERT_LT(parts, 2 * static_cast<int>(text.size() / kBudget) + 4);
    const std::size_t from = reading.position();
    std::size_t scanned = 0;
    progress = reading.read(text, kBudget, scanned);
    EXPECT_LE(scanned, kBudget + 11);
    EXPECT_LE(reading.position() - from, kBudget + 12);
    ++parts;
  }
  ASSERT_EQ(progress, SlicedString::Progress::done);
  // Finding the closing quote, then decoding: each about its length in parts.
  EXPECT_GE(parts, 2 * static_cast<int>(literal.size() / kBudget));
  EXPECT_EQ(reading.position(), literal.size());
  const std::string read = reading.take();
  EXPECT_EQ(read, nlohmann::json::parse(literal).get<std::string>());
  EXPECT_LE(read.capacity(), content.size());
}

}  // namespace
}  // namespace otvtest
