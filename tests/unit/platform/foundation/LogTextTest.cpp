/*
 * Tests the helpers that turn values into single-line log text: doubles, optionals, enumerations
 * and property-list dictionaries. Keys print in byte order, nested arrays in parentheses, data as
 * hex and dates as text. Control and non-UTF-8 bytes are escaped, so a value never breaks the
 * line. A value longer than the bound is cut at a UTF-8 character boundary and followed by a
 * marker with its full byte length. Whole dictionaries and arrays stop at their own bound and
 * count the entries they leave out. An optional rewriter receives each leaf's text and replaces
 * it.
 */
#include "Platform/Foundation/LogText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace otvtest {
enum class Mood { calm, veryHappy };
// logText prints an enumeration by the last name in this table: veryHappy, not VERY_HAPPY.
constexpr std::array<platform::foundation::EnumCase<Mood>, 2> enumCases(Mood) {
  return {{{Mood::calm, "CALM", "calm"}, {Mood::veryHappy, "VERY_HAPPY", "veryHappy"}}};
}
}  // namespace otvtest

namespace {

using platform::foundation::logText;
using platform::foundation::PropertyListArray;
using platform::foundation::PropertyListData;
using platform::foundation::PropertyListDate;
using platform::foundation::PropertyListDictionary;

// Whole values gain ".0" until the shortest form switches to an exponent: 1e15 prints in full,
// 1e16 as "1e+16". 9007199254740993.0 is not a representable double, so the literal is already
// 2^53, which prints as 9007199254740992.0.
TEST(LogText, DoublesAreShortestRoundTripTextWithPointZeroWhenWhole) {
  const std::vector<std::pair<double, std::string>> cases = {
      {100.0, "100.0"},
      {184.3, "184.3"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-0.5, "-0.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {4e6, "4000000.0"},
      {-4e6, "-4000000.0"},
      {4000000.5, "4000000.5"},
      {1e15, "1000000000000000.0"},
      {9007199254740993.0, "9007199254740992.0"},
      {1e16, "1e+16"},
      {1e21, "1e+21"},
      {1.5e-7, "1.5e-07"},
      {33.333333333333336, "33.333333333333336"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {std::nan(""), "nan"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(logText(value), text);
    if (std::isfinite(value)) {
      // Each finite case must read back as the same double.
      EXPECT_EQ(std::stod(logText(value)), value) << text;
    }
  }
}

TEST(LogText, OptionalsQuoteTextAndEnumerationsUseCaseNames) {
  // An optional with a value prints Optional(...), with text quoted and its quotes and backslashes
  // escaped. An empty optional prints nil.
  EXPECT_EQ(logText(std::optional<std::string>("s1")), "Optional(\"s1\")");
  EXPECT_EQ(logText(std::optional<std::string>("a \"b\" \\")), R"(Optional("a \"b\" \\"))");
  EXPECT_EQ(logText(std::optional<std::string>()), "nil");
  EXPECT_EQ(logText(std::optional<double>(100)), "Optional(100.0)");
  EXPECT_EQ(logText(std::optional<std::int64_t>(-3)), "Optional(-3)");
  EXPECT_EQ(logText(otvtest::Mood::veryHappy), "veryHappy");
  EXPECT_EQ(logText(std::optional(otvtest::Mood::calm)), "Optional(calm)");
  EXPECT_EQ(logText(std::optional<otvtest::Mood>()), "nil");
  EXPECT_EQ(logText(true), "true");
}

TEST(LogText, DictionariesAreOneSortedLineAndLeavesCanBeRewritten) {
  const PropertyListDictionary dictionary = {
      {"b", "two words"},
      {"a", std::int64_t{1}},
      {"C", true},
      {"nested", PropertyListDictionary{{"z", 2.5}, {"y", PropertyListArray{"p", false}}}},
      {"when", PropertyListDate{0}},
      {"raw", PropertyListData{"\x01\xff"}},
      {"", "empty key"},
  };
  // Keys sort by bytes, so "" comes before "C" and "C" before "a". Entries are joined by "; " and
  // array elements by ", ". Date 0 prints as 2001-01-01 00:00:00 +0000, and data prints as hex in
  // angle brackets.
  EXPECT_EQ(logText(dictionary),
            "{ = empty key; C = true; a = 1; b = two words; nested = {y = (p, false); z = 2.5}; raw = <01ff>; "
            "when = 2001-01-01 00:00:00 +0000}");
  EXPECT_EQ(logText(PropertyListDictionary{}), "{}");
  // Control characters in keys and values never break the line.
  EXPECT_EQ(logText(PropertyListDictionary{{"two\nlines", PropertyListArray{"a\r\nb", "\tc\x1b\x7f\x01"}}}),
            R"({two\nlines = (a\r\nb, \tc\u{1B}\u{7F}\u{1})})");
  // What the rewriter returns is escaped too, so its appended "\n" shows as the two characters \n.
  EXPECT_EQ(
      logText(PropertyListDictionary{{"k", "x\ny"}}, [](std::string_view text) { return std::string(text) + "\n"; }),
      R"({k = x\ny\n})");
  // Printable non-ASCII characters and quotes pass through unchanged.
  EXPECT_EQ(platform::foundation::oneLineText("https://a.example/é?q=1 \"x\""), "https://a.example/é?q=1 \"x\"");
  // The rewriter gets each leaf's rendered text: "true" is 4 bytes, "<01ff>" is 6 and the date is
  // 25. Keys are not rewritten.
  EXPECT_EQ(logText(dictionary, [](std::string_view text) { return "<" + std::to_string(text.size()) + ">"; }),
            "{ = <9>; C = <4>; a = <1>; b = <9>; nested = {y = (<1>, <5>); z = <3>}; raw = <6>; when = <25>}");
}

// A line carries at most kLogValueBytes of a value, cut where a character begins, with the whole
// length after it; shorter values stay whole.
TEST(LogText, LongValuesAreCutAtACharacterBoundaryAndMarked) {
  using platform::foundation::kLogValueBytes;
  using platform::foundation::oneLineText;
  using platform::foundation::quotedLogText;
  const std::string fits(kLogValueBytes, 'a');
  EXPECT_EQ(oneLineText(fits), fits);
  EXPECT_EQ(quotedLogText(fits), "\"" + fits + "\"");
  // kLogValueBytes - 1 letters, then "é", whose two bytes would end one past the bound, then 10
  // MiB of newlines.
  const std::string huge = std::string(kLogValueBytes - 1, 'a') + "é" + std::string(10 << 20, '\n');
  const std::string kept(kLogValueBytes - 1, 'a');  // "é" would end past the bound
  const std::string marker = "…[" + std::to_string(huge.size()) + " bytes]";
  EXPECT_EQ(oneLineText(huge), kept + marker);
  // The closing quote comes before the marker, so the marker is left outside the quotes.
  EXPECT_EQ(quotedLogText(huge), "\"" + kept + "\"" + marker);
  // With a bound of 3, "a", ESC and BEL fill it exactly. Each control is escaped whole, and the
  // marker gives the 8-byte length.
  EXPECT_EQ(oneLineText("a\x1b\x07"
                        "bcdef",
                        3),
            R"(a\u{1B}\u{7})"
            "…[8 bytes]");
  // The 2000-byte key is cut at the value bound. The 600 data bytes show their first 512 bytes as
  // hex, so the cut counts bytes before hex encoding.
  EXPECT_EQ(
      logText(PropertyListDictionary{{std::string(2000, 'k'), PropertyListData{std::string(600, '\x01')}}}),
      "{" + std::string(kLogValueBytes, 'k') + "…[2000 bytes] = <" +
          [] {
            std::string hex;
            for (int i = 0; i < 512; ++i) hex += "01";
            return hex;
          }() +
          "…[600 bytes]>}");
}

// The cut is made in the text before it is escaped, at a character boundary: a UTF-8 character
// that would end past the bound is left out whole, an escape is written whole. Whatever is not
// printable UTF-8 (C0 and C1 controls, DEL, bytes that start no character) is escaped.
TEST(LogText, CutsAtCharacterBoundariesAndEscapesWhatIsNotPrintable) {
  using platform::foundation::oneLineText;
  struct Case {
    std::string text;
    std::size_t maxBytes;
    std::string shown;
  };
  // "€" occupies bytes 2 to 4 of "ab€c", so it fits only with a bound of 5. "ab\xC3" ends in a
  // lone lead byte that starts no character, and it is escaped whole within the bound. In
  // "ab\xC3\xA9", the valid "é" would end at byte 4, so it is dropped at a bound of 3.
  const std::vector<Case> cases = {
      {"abcdé", 5, "abcd…[6 bytes]"},
      {"abcdé", 6, "abcdé"},
      {"ab€c", 3, "ab…[6 bytes]"},
      {"ab€c", 4, "ab…[6 bytes]"},
      {"ab€c", 5, "ab€…[6 bytes]"},
      {"ab😀c", 5, "ab…[7 bytes]"},
      {"ab😀c", 6, "ab😀…[7 bytes]"},
      {"ab\033cd", 2, "ab…[5 bytes]"},
      {"ab\033cd", 3, "ab\\u{1B}…[5 bytes]"},
      {"a\r\n", 2, "a\\r…[3 bytes]"},
      {"a\377\376b", 3, "a\\x{FF}\\x{FE}…[4 bytes]"},
      {"ab\xC3", 3, R"(ab\x{C3})"},
      {"ab\xC3\xA9", 3, "ab…[4 bytes]"},
      {"a\u009B2J\177", 100, R"(a\u{9B}2J\u{7F})"},
      {"\xC2\x85next line", 100, R"(\u{85}next line)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(oneLineText(c.text, c.maxBytes), c.shown) << testing::PrintToString(c.text) << " in " << c.maxBytes;
  }
  EXPECT_EQ(platform::foundation::quotedLogText("say \"hi\"\\\xC2\x9B\xff", 100), R"("say \"hi\"\\\u{9B}\x{FF}")");
}

// A dictionary is written until its text reaches kLogDictionaryBytes; the entries past that are
// counted, not written. The rewriting of leaves sees each value whole.
TEST(LogText, DictionariesStopAtTheirBoundAndCountWhatIsLeftOut) {
  PropertyListDictionary many;
  PropertyListArray elements;
  char key[8];
  // A thousand sorted keys k0000 to k0999, each with a 100-byte value, and a thousand like
  // elements for the array check.
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(key, sizeof key, "k%04d", i);
    many.emplace(key, std::string(100, 'x'));
    elements.emplace_back(std::string(100, 'x'));
  }
  // Each entry is 108 characters and "; ": the 149th brings the text past 16 KiB.
  std::string expected = "{";
  for (int i = 0; i < 149; ++i) {
    std::snprintf(key, sizeof key, "k%04d", i);
    expected += std::string(i ? "; " : "") + key + " = " + std::string(100, 'x');
  }
  // 149 entries are written, and the remaining 1000 - 149 = 851 are counted.
  EXPECT_EQ(logText(many), expected + "; …[851 more]}");

  const std::string inArray = logText(PropertyListDictionary{{"a", elements}});
  // The array stops at the same bound and counts its own left-out elements.
  EXPECT_TRUE(inArray.ends_with(", …[839 more])}")) << inArray.substr(inArray.size() - 40);

  std::size_t longest = 0;
  // The rewriter is called with the whole 5 MiB string, before any cut, and its short result is
  // what appears.
  EXPECT_EQ(logText(PropertyListDictionary{{"big", std::string(5 << 20, 's')}},
                    [&](std::string_view text) {
                      longest = std::max(longest, text.size());
                      return std::string("****");
                    }),
            "{big = ****}");
  EXPECT_EQ(longest, std::size_t{5} << 20);
}

}  // namespace
