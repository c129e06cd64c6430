#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Platform/UI/TextLimit.h"

namespace otvtest {

using namespace platform::ui;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::string repeatedText(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace

TEST(TextLimit, ShownCharactersFollowTheRoomAtTheSize) {
  struct Case {
    const char* name;
    Size room;
    double size;
    double lineHeight;
    int64_t lines;
    std::size_t expected;
  };
  // At size 4 a character takes at least 1 point: 100 points hold 100, plus 2 for the line's end.
  const Case cases[] = {
      {"one line ignores the height", {100, 1000}, 4, 5, 1, 102},
      {"lines that fit the height", {100, 50}, 4, 5, 0, 1020},
      {"a line limit", {100, 50}, 4, 5, 3, 306},
      {"a line limit above what fits", {100, 50}, 4, 5, 30, 1020},
      {"a smaller size holds more", {100, 50}, 2, 2.5, 0, 4040},
      {"no room still shows one line's end", {0, 0}, 4, 5, 0, 2},
      {"a negative width counts as none", {-50, 10}, 4, 5, 0, 4},
      {"never more than the ceiling", {100, 1e9}, 4, 5, 0, kMaxShownCharacters},
      {"a width that is not finite", {kInfinity, 10}, 4, 5, 1, kMaxShownCharacters},
      {"a width that is not a number", {NAN, 10}, 4, 5, 1, kMaxShownCharacters},
      {"a size of 0", {100, 10}, 0, 0, 1, kMaxShownCharacters},
      {"a size that is not a number", {100, 10}, NAN, 5, 1, kMaxShownCharacters},
      {"a line height of 0 gives one line", {100, 50}, 4, 0, 0, 102},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shownCharacterLimit(c.room, c.size, c.lineHeight, c.lines), c.expected);
  }
}

TEST(TextLimit, CutsKeepWhatEachModeShowsAndNeverSplitACharacter) {
  const std::string accents = repeatedText("\xC3\xA9", 6);     // "é" x 6, two bytes each
  const std::string marked = repeatedText("e\xCC\x81", 6);     // "e" and a combining acute, x 6
  const std::string marks = repeatedText("\xCC\x81", 30);      // combining marks alone
  const std::string bad = std::string("ab\xFF\xFE") + "cdef";  // two bytes that start no character
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    LineBreakMode mode;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"within the limit: all of it", "abcd", 4, LineBreakMode::byTruncatingTail, "abcd"},
      {"the head by default", "abcdefgh", 3, LineBreakMode::byTruncatingTail, "abc"},
      {"the head when clipping", "abcdefgh", 3, LineBreakMode::byClipping, "abc"},
      {"the head when wrapping", "abcdefgh", 3, LineBreakMode::byWordWrapping, "abc"},
      {"the tail when the head is cut off", "abcdefgh", 3, LineBreakMode::byTruncatingHead, "fgh"},
      {"both ends for the middle", "abcdefgh", 4, LineBreakMode::byTruncatingMiddle, "abgh"},
      {"both ends, an odd limit", "abcdefgh", 5, LineBreakMode::byTruncatingMiddle, "abfgh"},
      {"two-byte characters stay whole", accents, 3, LineBreakMode::byTruncatingTail, repeatedText("\xC3\xA9", 3)},
      {"and from the tail", accents, 3, LineBreakMode::byTruncatingHead, repeatedText("\xC3\xA9", 3)},
      {"marks ride free with their letters", marked, 4, LineBreakMode::byTruncatingTail, repeatedText("e\xCC\x81", 4)},
      {"a flood of marks counts four to one", marks, 5, LineBreakMode::byTruncatingTail, repeatedText("\xCC\x81", 20)},
      {"and from the tail", marks, 5, LineBreakMode::byTruncatingHead, repeatedText("\xCC\x81", 20)},
      {"a bad byte is a character", bad, 4, LineBreakMode::byTruncatingTail, "ab\xFF\xFE"},
      {"also from the tail", bad, 5, LineBreakMode::byTruncatingHead,
       "\xFE"
       "cdef"},
      {"a limit of 0 keeps nothing", "abc", 0, LineBreakMode::byTruncatingTail, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TextCut cut = cutToLimit(c.text, c.limit, c.mode);
    const std::string kept = c.text.substr(0, cut.headEnd) + c.text.substr(std::min(cut.tailStart, c.text.size()));
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(cut.isCut(), kept.size() < c.text.size());
    EXPECT_EQ(exceedsLimit(c.text, c.limit), cut.isCut());
    EXPECT_EQ(countCharacters(c.text).exceeds(c.limit), cut.isCut());
    EXPECT_FALSE(exceedsLimit(kept, c.limit));
  }
}

TEST(TextLimit, ACutOfAMegabyteKeepsTheLimit) {
  const std::string word = repeatedText("abcdefgh", 1 << 17);  // 1 MiB, no blank
  for (LineBreakMode mode :
       {LineBreakMode::byTruncatingTail, LineBreakMode::byTruncatingHead, LineBreakMode::byTruncatingMiddle}) {
    const TextCut cut = cutToLimit(word, kMaxShownCharacters, mode);
    EXPECT_EQ(cut.headEnd + (word.size() - cut.tailStart), kMaxShownCharacters);
  }
  const TextCount count = countCharacters(word);
  for (std::size_t limit : {std::size_t(0), std::size_t(100), kMaxShownCharacters}) EXPECT_TRUE(count.exceeds(limit));
  EXPECT_FALSE(countCharacters(word.substr(0, kMaxShownCharacters)).exceeds(kMaxShownCharacters));
}

TEST(TextLimit, KeptTextKeepsEachRunsUnderline) {
  const AttributedText text{
      {{"Oops ", UnderlineStyle::none}, {"reload", UnderlineStyle::single}, {".", UnderlineStyle::none}}};
  struct Case {
    const char* name;
    TextCut cut;
    AttributedText expected;
  };
  const std::vector<Case> cases = {
      {"nothing cut", {12, 12}, text},
      {"the head, into the second run", {7, 12}, {{{"Oops ", UnderlineStyle::none}, {"re", UnderlineStyle::single}}}},
      {"the tail, from inside the second run", {0, 9}, {{{"ad", UnderlineStyle::single}, {".", UnderlineStyle::none}}}},
      {"both ends",
       {2, 10},
       {{{"Oo", UnderlineStyle::none}, {"d", UnderlineStyle::single}, {".", UnderlineStyle::none}}}},
      {"runs left empty are dropped", {0, 11}, {{{".", UnderlineStyle::none}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keptText(text, c.cut), c.expected);
  }
}

}  // namespace otvtest
