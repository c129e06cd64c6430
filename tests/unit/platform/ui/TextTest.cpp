#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/CachedPangoTextMeasurer.h"
#include "Platform/UI/FontManager.h"
#include "Platform/UI/Graphemes.h"
#include "Platform/UI/PangoTextMeasurer.h"
#include "Platform/UI/TextMeasurer.h"
#include "Testing/UI/FixedAdvanceTextMeasurer.h"
#include "support/TestFonts.h"

namespace otvtest {

using namespace platform;
using namespace platform::ui;
namespace {

TEST(FixedAdvanceTextMeasurer, WrapsByWordsThenCharacters) {
  const FixedAdvanceTextMeasurer measurer;  // 0.5 and 1.2 of the size: 5 x 12 at size 10
  const Font font("Any", 10);
  struct Case {
    std::string text;
    double width;
    Size expected;
  };
  const std::vector<Case> cases = {
      {"", 100, {0, 0}},
      {"abcd", TextMeasurer::kUnbounded, {20, 12}},
      {"ab cd", 20, {10, 24}},        // wraps at the blank, which takes no room
      {"ab cd", 25, {25, 12}},        // fits exactly
      {"abcdefgh", 20, {20, 24}},     // a long word breaks between characters
      {"ab abcdefgh", 20, {20, 36}},  // the long word starts its own line first
      {"a\nbcd", TextMeasurer::kUnbounded, {15, 24}},
      {"a\n", TextMeasurer::kUnbounded, {5, 24}},
      {"e\u0301e\u0301", TextMeasurer::kUnbounded, {10, 12}},  // combining accents
      {"abc", 1, {5, 36}},                                     // narrower than one character: one per line
  };
  for (const auto& c : cases) EXPECT_EQ(measurer.measure(c.text, font, c.width), c.expected) << c.text;
}

TEST(SharedTextMeasurer, SharedIsPangoUntilReplaced) {
  EXPECT_NE(dynamic_cast<const PangoTextMeasurer*>(&TextMeasurer::shared()), nullptr);
  {
    platform::runtime::ScopedService scoped{TextMeasurer::service(), std::make_shared<FixedAdvanceTextMeasurer>()};
    EXPECT_NE(dynamic_cast<const FixedAdvanceTextMeasurer*>(&TextMeasurer::shared()), nullptr);
  }
  EXPECT_NE(dynamic_cast<const PangoTextMeasurer*>(&TextMeasurer::shared()), nullptr);
}

TEST(CachedPangoTextMeasurer, AnswersAsPangoDoesAndForgetsWhenFontsChange) {
  const PangoTextMeasurer pango;
  const CachedPangoTextMeasurer cached;
  struct Question {
    std::string text;
    Font font;
    double width;
  };
  // Questions that differ only in one part each; every one asked twice.
  const std::vector<Question> questions = {
      {"ab cd", Font::systemFont(20), 40},
      {"ab cd", Font::systemFont(20), 41},
      {"ab cd", Font::systemFont(20.001), 40},
      {"ab cd", Font::boldSystemFont(20), 40},
      {"ab cd", Font::systemFont(20), INFINITY},
      {"ab cde", Font::systemFont(20), 40},
      {std::string("ab\0cd", 5), Font::systemFont(20), 40},
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& q : questions) {
      EXPECT_EQ(cached.measure(q.text, q.font, q.width), pango.measure(q.text, q.font, q.width)) << q.text;
      EXPECT_EQ(cached.lineHeight(q.font), pango.lineHeight(q.font));
    }
  }

  // A face registered under a name asked for before: the answers given for the fallback go.
  const std::string name = "OtvMonoTest002";
  const Font mono(name, 10);
  const double before = cached.measure("iiii", mono, TextMeasurer::kUnbounded).width;
  auto bytes = otvtest::renamedFont(otvtest::liberationMonoBytes(), name, "OtvMonoFamily02");
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(FontManager::shared().registerFont(*bytes).ok());
  EXPECT_NEAR(cached.measure("iiii", mono, TextMeasurer::kUnbounded).width, 24.0, 0.01);
  EXPECT_LT(before, 19);
  EXPECT_GT(cached.ascent(mono), 0);
  EXPECT_LT(cached.ascent(mono), cached.lineHeight(mono));
}

TEST(Graphemes, BoundariesFollowWhatAReaderSees) {
  struct Case {
    std::string text;
    std::vector<std::size_t> expected;
  };
  const std::vector<Case> cases = {
      {"", {0}},
      {"abc", {0, 1, 2, 3}},
      {"e\u0301x", {0, 3, 4}},                       // letter + combining acute is one character
      {"\r\na", {0, 2, 3}},                          // CR LF is one character
      {"\U0001F1E9\U0001F1EA!", {0, 8, 9}},          // a flag: two regional indicators
      {"\U0001F469\u200D\U0001F4BB.", {0, 11, 12}},  // an emoji joined by ZWJ
      {std::string("a\xFF"
                   "b",
                   3),
       {0, 1, 2, 3}},  // a bad byte counts on its own
      {std::string("a\0b", 3), {0, 1, 2, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(graphemeBoundaries(c.text), c.expected) << c.text;
}

TEST(Graphemes, PrefixMustEndOnACharacter) {
  struct Case {
    std::string text, prefix;
    bool begins;
  };
  const std::vector<Case> cases = {
      {"#FF", "#", true},
      {"#", "#", true},
      {"", "", true},
      {"FF", "#", false},
      {"#\u0301FF", "#", false},                      // "#" with a combining accent is another character
      {"http\u200D", "http", false},                  // a joiner extends the "p"
      {"http\u00E9", "http", true},                   // a precomposed letter is a character of its own
      {"\r\n", "\r", false},                          // CR LF is one character
      {"\U0001F1E9\U0001F1EA", "\U0001F1E9", false},  // half a flag
      {std::string("ab\xFF"), "ab", true},            // a bad byte stands alone
  };
  for (const auto& c : cases) EXPECT_EQ(beginsWithCharacters(c.text, c.prefix), c.begins) << c.text;
}

}  // namespace
}  // namespace otvtest
