#include "Platform/UI/TextLimit.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "Platform/Foundation/Utf8.h"

namespace platform::ui {

namespace {

namespace utf8 = foundation::utf8;

// Below this share of the font's size per character no ordinary text averages.
constexpr double kLeastAverageAdvance = 0.25;
// Room for rounding: a height of exactly n lines holds n lines.
constexpr double kTolerance = 1e-9;

// Characters read so far against a limit.
struct Count {
  std::size_t room = 0;  // characters that take room
  std::size_t all = 0;   // every character

  // Counts one more character unless that passes `limit`.
  bool add(bool takesRoom, std::size_t limit) {
    const std::size_t allLimit = limit > std::numeric_limits<std::size_t>::max() / 4 ? limit : 4 * limit;
    if (all >= allLimit || (takesRoom && room >= limit)) return false;
    ++all;
    room += takesRoom ? 1 : 0;
    return true;
  }
};

bool takesRoom(const std::optional<utf8::Character>& character) {
  return !character || !g_unichar_iszerowidth(static_cast<gunichar>(character->codePoint));
}

// The end of the characters from `at` onwards that `count` takes within `limit`.
std::size_t advance(std::string_view text, std::size_t at, Count& count, std::size_t limit) {
  while (at < text.size()) {
    const auto character = utf8::decode(text, at);
    if (!count.add(takesRoom(character), limit)) break;
    at += character ? character->length : 1;
  }
  return at;
}

// The start of the characters before `end`, back to `floor` at most, that `count` takes within
// `limit`.
std::size_t retreat(std::string_view text, std::size_t end, std::size_t floor, Count& count, std::size_t limit) {
  while (end > floor) {
    std::size_t start = utf8::boundaryAtOrBefore(text, end - 1);
    auto character = utf8::decode(text, start);
    if (!character || start + character->length != end) {
      start = end - 1;  // a byte of its own
      character.reset();
    }
    if (start < floor || !count.add(takesRoom(character), limit)) break;
    end = start;
  }
  return end;
}

}  // namespace

int64_t linesFitting(double height, double lineHeight) {
  if (!(lineHeight > 0) || !(height >= lineHeight)) return 1;
  const double lines = std::floor(height / lineHeight + kTolerance);
  return lines >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int64_t(lines);
}

std::size_t shownCharacterLimit(Size room, double pointSize, double lineHeight, int64_t numberOfLines) {
  if (!(pointSize > 0)) return kMaxShownCharacters;
  const double widthInCharacters = room.width / (pointSize * kLeastAverageAdvance);
  if (!(widthInCharacters < double(kMaxShownCharacters))) return kMaxShownCharacters;
  // A blank and a line break where a line ends take no room.
  const double perLine = std::floor(std::max(0.0, widthInCharacters)) + 2;
  int64_t lines = 1;
  if (numberOfLines != 1) {
    lines = linesFitting(room.height, lineHeight);
    if (numberOfLines > 0) lines = std::min(lines, numberOfLines);
  }
  return static_cast<std::size_t>(std::min(double(kMaxShownCharacters), double(lines) * perLine));
}

bool exceedsLimit(std::string_view text, std::size_t limit) {
  Count count;
  return advance(text, 0, count, limit) < text.size();
}

TextCount countCharacters(std::string_view text) {
  Count count;
  // A text past the largest limit is past every limit.
  if (advance(text, 0, count, kMaxShownCharacters) < text.size()) {
    return TextCount{kMaxShownCharacters + 1, 4 * kMaxShownCharacters + 1};
  }
  return TextCount{count.room, count.all};
}

TextCut cutToLimit(std::string_view text, std::size_t limit, LineBreakMode mode) {
  Count count;
  const std::size_t headEnd = advance(text, 0, count, limit);
  if (headEnd == text.size()) return TextCut{text.size(), text.size()};
  switch (mode) {
    case LineBreakMode::byTruncatingHead: {
      Count tail;
      return TextCut{0, retreat(text, text.size(), 0, tail, limit)};
    }
    case LineBreakMode::byTruncatingMiddle: {
      Count both;
      const std::size_t halfEnd = advance(text, 0, both, limit / 2);
      return TextCut{halfEnd, retreat(text, text.size(), halfEnd, both, limit)};
    }
    default:
      return TextCut{headEnd, text.size()};
  }
}

AttributedText keptText(const AttributedText& text, const TextCut& cut) {
  AttributedText kept;
  std::size_t start = 0;
  for (const TextRun& run : text.runs) {
    const std::size_t end = start + run.text.size();
    std::string part;
    if (cut.headEnd > start) part.append(run.text, 0, std::min(cut.headEnd, end) - start);
    if (cut.tailStart < end) {
      const std::size_t from = std::max({cut.tailStart, start, std::min(cut.headEnd, end)});
      part.append(run.text, from - start, end - from);
    }
    if (!part.empty()) kept.runs.push_back(TextRun{std::move(part), run.underline});
    start = end;
  }
  return kept;
}

}  // namespace platform::ui
