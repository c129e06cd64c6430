#include "Platform/Foundation/Utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace otvtest {
namespace {

namespace utf8 = platform::foundation::utf8;

TEST(Utf8, DecodesEachLengthAndRefusesMalformedForms) {
  struct Case {
    std::string bytes;
    std::optional<char32_t> codePoint;  // none: malformed at byte 0
  };
  const std::vector<Case> cases = {
      {"A", U'A'},
      {"\xC3\xA9", U'\u00E9'},
      {"\xE2\x82\xAC", U'\u20AC'},
      {"\xF0\x9F\x98\x80", U'\U0001F600'},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF'},
      {"\x80", std::nullopt},              // a continuation byte alone
      {"\xC0\xAF", std::nullopt},          // overlong "/"
      {"\xE0\x80\xAF", std::nullopt},      // overlong, three bytes
      {"\xED\xA0\x80", std::nullopt},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt},  // past U+10FFFF
      {"\xE2\x82", std::nullopt},          // cut short
      {"\xC3\x41", std::nullopt},          // second byte is no continuation
      {"\xFF", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto character = utf8::decode(c.bytes, 0);
    ASSERT_EQ(character.has_value(), c.codePoint.has_value()) << testing::PrintToString(c.bytes);
    if (!character) continue;
    EXPECT_EQ(character->codePoint, *c.codePoint);
    EXPECT_EQ(character->length, c.bytes.size());
  }
  EXPECT_FALSE(utf8::decode("abc", 3));
  EXPECT_TRUE(utf8::isValid("a\xC3\xA9\xF0\x9F\x98\x80"));
  EXPECT_TRUE(utf8::isValid(""));
  EXPECT_FALSE(utf8::isValid("ok\xC0\xAF"));
}

TEST(Utf8, CharacterStartsCountAStrayByteAsOneCharacter) {
  EXPECT_EQ(utf8::characterStarts(""), std::vector<std::size_t>{});
  EXPECT_EQ(utf8::characterStarts("a\xC3\xA9\xE2\x82\xAC!"), (std::vector<std::size_t>{0, 1, 3, 6}));
  EXPECT_EQ(utf8::characterStarts("a\x80\x80" "b"), (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(Utf8, BoundariesNeverSplitACharacter) {
  const std::string text = "a\xE2\x82\xAC" "b";  // a € b
  const std::vector<std::size_t> expected = {0, 1, 1, 1, 4, 5, 5};
  for (std::size_t at = 0; at < expected.size(); ++at) EXPECT_EQ(utf8::boundaryAtOrBefore(text, at), expected[at]) << at;
  // Stray continuation bytes are characters of their own.
  EXPECT_EQ(utf8::boundaryAtOrBefore("a\x80\x80", 2), 2u);
}

TEST(Utf8, TruncatesAndKeepsTheEndByCharacters) {
  const std::string text = "\xC3\xA9t\xC3\xA9\xE2\x82\xAC";  // é t é €
  EXPECT_EQ(utf8::firstCharacters(text, 0), "");
  EXPECT_EQ(utf8::firstCharacters(text, 3), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(utf8::firstCharacters(text, 9), text);
  EXPECT_EQ(utf8::lastCharacters(text, 0), "");
  EXPECT_EQ(utf8::lastCharacters(text, 2), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(utf8::lastCharacters(text, 9), text);
}

TEST(Utf8, RepairReplacesEachBadByteAndKeepsGoodText) {
  EXPECT_EQ(utf8::repair("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(utf8::repair("a\xC0\xAF" "b"), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf8::repair("\xE2\x82"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_TRUE(utf8::isValid(utf8::repair("\xFF\xFE\xED\xA0\x80")));
}

}  // namespace
}  // namespace otvtest
