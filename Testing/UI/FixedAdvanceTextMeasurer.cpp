#include "Testing/UI/FixedAdvanceTextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Platform/UI/Graphemes.h"

namespace platform::ui {

namespace {

// Line widths, in characters, of one paragraph wrapped at `capacity` (at least 1) characters.
void wrapParagraph(const std::vector<std::string_view>& characters, double capacity, std::vector<std::size_t>& lines) {
  std::size_t line = 0;       // characters on the current line, blanks included
  std::size_t word = 0;       // characters of the word being read
  std::size_t blanks = 0;     // blanks between the line and the word
  auto fits = [&](std::size_t count) { return double(count) <= capacity; };
  auto flushWord = [&] {
    if (word == 0) return;
    if (line > 0 && !fits(line + blanks + word)) {
      lines.push_back(line);
      line = 0;
      blanks = 0;
    }
    line += blanks;
    blanks = 0;
    const auto room = static_cast<std::size_t>(std::min(capacity, double(SIZE_MAX / 2)));
    while (!fits(line + word)) {  // a word longer than a line breaks between characters
      lines.push_back(room);
      word -= room;
    }
    line += word;
    word = 0;
  };
  for (std::string_view character : characters) {
    if (character == " ") {
      flushWord();
      ++blanks;
    } else {
      ++word;
    }
  }
  flushWord();
  lines.push_back(line);
}

}  // namespace

Size FixedAdvanceTextMeasurer::measure(std::string_view text, const Font& font, double width) const {
  if (text.empty()) return Size{};
  const double advance = advance_ * font.pointSize();
  const double capacity = std::isfinite(width) && advance > 0 ? std::max(1.0, std::floor(width / advance + 1e-9)) : INFINITY;
  const auto boundaries = graphemeBoundaries(text);
  std::vector<std::size_t> lines;
  std::vector<std::string_view> paragraph;
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    const std::string_view character = text.substr(boundaries[i], boundaries[i + 1] - boundaries[i]);
    if (character == "\n" || character == "\r\n") {
      wrapParagraph(paragraph, capacity, lines);
      paragraph.clear();
    } else {
      paragraph.push_back(character);
    }
  }
  wrapParagraph(paragraph, capacity, lines);
  const std::size_t widest = *std::max_element(lines.begin(), lines.end());
  return Size{double(widest) * advance, double(lines.size()) * lineHeight(font)};
}

}  // namespace platform::ui
