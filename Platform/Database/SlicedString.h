#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::database {

/// One JSON string literal read a part at a time, so that no main-loop turn reads the whole of a
/// long one (a record's text may be megabytes: a picture written as a data address, say).
///
/// The text holds the literal whole and is the same text at each call. The reading first finds
/// where the literal closes, then takes the room its characters need at most, at once (escapes only
/// shorten it, so the room is never copied to grow; the system commits it only as it fills), and
/// decodes it. Nothing before `position()` is read again, so the caller may give that text back.
///
/// The result is what nlohmann's reader gives for the literal: the escapes \" \\ \/ \b \f \n \r \t
/// and \uXXXX (a pair of them for a character past U+FFFF) decoded to UTF-8, and other bytes as
/// they are. What that reader refuses is refused: a control character (below U+0020) not
/// escaped, any other escape, a \u without four hex digits, a surrogate that is not the first or
/// second half of a pair, bytes that are not well-formed UTF-8, and a literal that does not close.
class SlicedString {
 public:
  /// The reading of the literal whose opening quote is at `at`.
  explicit SlicedString(std::size_t at);

  enum class Progress { more, done, unreadable };
  /// Reads on through about `budget` bytes of `text` (at least one, and never a part of a
  /// character or an escape: a part may end up to 11 bytes past the budget), and adds the bytes
  /// looked at to `scanned`.
  Progress read(std::string_view text, std::size_t budget, std::size_t& scanned);
  /// Where the reading goes on: past the closing quote once `read` reported `done`.
  std::size_t position() const { return at_; }
  /// The string, once `read` reported `done`.
  std::string take() { return std::move(value_); }

 private:
  Progress decode(std::string_view text, std::size_t budget, std::size_t& scanned);

  // Where the decoding goes on.
  std::size_t at_;
  // How far the search for the closing quote went, and the closing quote once found.
  std::size_t searched_;
  std::size_t end_;
  std::string value_;
};

}  // namespace platform::database
