#include "Platform/Foundation/LogText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace otvtest {
enum class Mood { calm, veryHappy };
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
      EXPECT_EQ(std::stod(logText(value)), value) << text;
    }
  }
}

TEST(LogText, OptionalsQuoteTextAndEnumerationsUseCaseNames) {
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
  EXPECT_EQ(logText(dictionary),
            "{ = empty key; C = true; a = 1; b = two words; nested = {y = (p, false); z = 2.5}; raw = <01ff>; "
            "when = 2001-01-01 00:00:00 +0000}");
  EXPECT_EQ(logText(PropertyListDictionary{}), "{}");
  // Control characters in keys and values never break the line.
  EXPECT_EQ(logText(PropertyListDictionary{{"two\nlines", PropertyListArray{"a\r\nb", "\tc\x1b\x7f\x01"}}}),
            R"({two\nlines = (a\r\nb, \tc\u{1B}\u{7F}\u{1})})");
  EXPECT_EQ(logText(PropertyListDictionary{{"k", "x\ny"}}, [](const std::string& text) { return text + "\n"; }),
            R"({k = x\ny\n})");
  EXPECT_EQ(platform::foundation::oneLineText("https://a.example/é?q=1 \"x\""), "https://a.example/é?q=1 \"x\"");
  EXPECT_EQ(logText(dictionary, [](const std::string& text) { return "<" + std::to_string(text.size()) + ">"; }),
            "{ = <9>; C = <4>; a = <1>; b = <9>; nested = {y = (<1>, <5>); z = <3>}; raw = <6>; when = <25>}");
}

}  // namespace
