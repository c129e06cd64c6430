#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/UI/AttributedText.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/LineBreakMode.h"

namespace platform::ui {

/// How much of a text a label lays out: never more than it can show.
///
/// The count is of characters (code points; a byte that starts no well-formed UTF-8 character is
/// one of its own). Those that take room are counted against the limit; zero-width ones (marks,
/// joiners and other format characters) are free up to three for each that takes room. Ordinary
/// text of any script averages at least a quarter of the font's size per character that takes
/// room, so a line `width` wide holds at most width / (size / 4) of them, plus a blank and a line
/// break where it ends. A text past that many on every line the label shows cannot fit, and what
/// lies past it is never seen.

/// A label never lays out more than this many characters that take room, whatever its size.
inline constexpr std::size_t kMaxShownCharacters = 4096;

/// Lines of `lineHeight` that fit `height`: at least one (also when either is not a positive
/// number), at most INT32_MAX.
int64_t linesFitting(double height, double lineHeight);

/// The most characters that take room a label of `room` shows at `pointSize`, its lines
/// `lineHeight` apart: on one line when `numberOfLines` is 1, otherwise on linesFitting(room
/// height, lineHeight) lines, no more than `numberOfLines` when that is positive. At most
/// kMaxShownCharacters, which is also the answer for a size that is not a positive number or a
/// width that is not finite.
std::size_t shownCharacterLimit(Size room, double pointSize, double lineHeight, int64_t numberOfLines);

/// Whether `text` holds more than `limit` characters that take room, or more than 4 x `limit`
/// characters in all. Reads no further than that.
bool exceedsLimit(std::string_view text, std::size_t limit);

/// The characters of a text, counted once for many limits.
struct TextCount {
  std::size_t room = 0;  ///< characters that take room
  std::size_t all = 0;   ///< every character
  /// exceedsLimit for any `limit` up to kMaxShownCharacters.
  bool exceeds(std::size_t limit) const { return room > limit || all > 4 * limit; }
};

/// The characters of `text`, read no further than it takes to tell whether it exceeds
/// kMaxShownCharacters.
TextCount countCharacters(std::string_view text);

/// The bytes of a text that a cut keeps: [0, headEnd) and [tailStart, the end).
struct TextCut {
  std::size_t headEnd = 0;
  std::size_t tailStart = 0;
  bool isCut() const { return headEnd < tailStart; }
  friend bool operator==(const TextCut&, const TextCut&) = default;
};

/// What a label with `mode` keeps of `text` within `limit` (as exceedsLimit counts): all of it
/// when it is within; otherwise the part the mode shows first: the tail for
/// `byTruncatingHead`, both ends (half the limit each) for `byTruncatingMiddle`, the head for
/// every other mode. Cuts fall between characters. Reads no more than it keeps.
TextCut cutToLimit(std::string_view text, std::size_t limit, LineBreakMode mode);

/// The runs of `text` that `cut` keeps (of `text.string()`), each with its underline; runs left
/// empty are dropped.
AttributedText keptText(const AttributedText& text, const TextCut& cut);

}  // namespace platform::ui
