#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Database/SlicedString.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonDepth.h"

namespace platform::database {

/// A long message from the server, read a slice at a time so that no main-loop turn reads the
/// whole of it (a megabyte of small records costs far more to read than one turn may take).
///
/// The members of an object or array are read in runs of about `kSliceBytes` of text, one parse
/// each. A member that does not fit in a run is read in parts: its key, then its value; an object
/// or array is opened and read the same way, at any depth; a string is read a part at a time
/// (`SlicedString`), and so is white space. So a slice reads about `kSliceBytes` of text (its
/// look-ahead included) whatever the message's shape. The result is what reading the whole text at
/// once gives (the last of repeated keys wins), and text the whole reading would refuse is refused
/// too: `readSlice` reports it, and nothing of the message is kept. The nesting and the values are
/// bounded as the reading goes (`kMaxJsonDepth`, `Transport::kMaxMessageValues`), so no turn looks
/// at the whole text first; and so is a number's text (`kMaxNumberBytes`).
///
/// The text the reading passed is given back to the system a slice at a time (its whole pages; the
/// string keeps its room and length): nothing reads it again, and a message of 32 MiB would
/// otherwise be held whole beside the values read from it, whose room is several times its own.
class SlicedMessage {
 public:
  /// Messages shorter than this are read at once.
  static constexpr std::size_t kMinBytes = 65536;
  /// About how much text one slice reads.
  static constexpr std::size_t kSliceBytes = 65536;
  /// The longest number taken; a message holding a longer one is refused. The JSON reader makes
  /// every number a 64-bit integer or a double, any of which is written exactly in about 1,100
  /// characters at most, so no record holds a longer one, while reading it costs one turn its
  /// length (and a number cannot be read in parts).
  static constexpr std::size_t kMaxNumberBytes = kSliceBytes;

  /// A reader of `text`, when it is at least `kMinBytes` long; nothing otherwise (the text is then
  /// read at once). The reader takes the text; without one, `text` is left as it was. Text that
  /// does not open with an object is no message: the reading reports it unreadable.
  static std::optional<SlicedMessage> start(std::string& text);

  enum class Progress { more, done, unreadable, tooDeep, tooManyValues, numberTooLong };
  /// Reads the next slice.
  Progress readSlice();
  /// The whole message, once `readSlice` reported `done`.
  platform::foundation::Json take();
  /// At most this many values are let go by one `discardSlice`.
  static constexpr std::size_t kDiscardValues = 65536;
  /// Lets go of up to `kDiscardValues` values of what was read (a refused message may hold two
  /// million, too many to free in one turn); true once nothing is left, its text included.
  /// Returns how many it let go in `released`, when given.
  bool discardSlice(std::size_t* released = nullptr);
  /// The message's text, for a console line when it is unreadable: its length and its first
  /// `foundation::kLogValueBytes` (what such a line shows) hold as they came; what the reading
  /// passed after them reads as zeros once given back.
  const std::string& text() const { return text_; }

 private:
  explicit SlicedMessage(std::string text);

  // What an open object or array reads next: a member or its closing bracket, a comma or its
  // closing bracket, a member (after a comma), or the colon or value of a member read in parts.
  enum class Next { firstMember, comma, member, colon, value };
  // An object or array opened and not yet closed.
  struct Open {
    platform::foundation::Json* value;
    Next next = Next::firstMember;
    // The key of the member read in parts.
    std::string key;
  };

  Progress readNext(std::size_t& scanned);
  Progress readString(std::size_t& scanned);
  Progress readMembers(std::size_t first, std::size_t& scanned);
  Progress readValue(std::size_t at, std::size_t& scanned);
  void place(platform::foundation::Json value);
  void makeRoom(platform::foundation::Json::array_t& list, std::size_t adding, std::size_t at) const;
  Progress open(std::size_t at);
  Progress close(std::size_t at);
  void releaseReadText();

  std::string text_;
  // On the heap, so that `open_` stays valid when the reader moves.
  std::unique_ptr<platform::foundation::Json> root_;
  // Outermost first; empty before the message's object opens and once it closed.
  std::vector<Open> open_;
  // The string being read, a key or a value of the innermost open value.
  std::optional<SlicedString> string_;
  bool stringIsKey_ = false;
  // Where the reading goes on.
  std::size_t cursor_ = 0;
  // How much of the text's start is given back or kept (from the start of a page).
  std::size_t released_ = 0;
  // The objects and arrays being emptied by `discardSlice`, outermost first.
  std::vector<platform::foundation::Json*> discarding_;
  foundation::JsonBoundsCount bounds_;
  bool done_ = false;
};

}  // namespace platform::database
