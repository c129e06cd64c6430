#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonDepth.h"

namespace platform::database {

/// A long message from the server, read a slice at a time so that no main-loop turn reads the
/// whole of it (a megabyte of small records costs far more to read than one turn may take).
///
/// The members of an object or array are read in runs of about `kSliceBytes` of text, one parse
/// each; a member longer than that, when an object or array, is opened and read the same way, at
/// any depth, so a slice reads about `kSliceBytes` of text (its look-ahead included) whatever the
/// message's shape (a single string or number is read whole, however long). The result is what reading the whole
/// text at once gives (the last of repeated keys wins), and text the whole reading would refuse is
/// refused too: `readSlice` reports it, and nothing of the message is kept. The nesting and the
/// values are bounded as the reading goes (`kMaxJsonDepth`, `Transport::kMaxMessageValues`), so
/// no turn looks at the whole text first.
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

  /// A reader of `text`, when it is at least `kMinBytes` long; nothing otherwise (the text is then
  /// read at once). The reader takes the text; without one, `text` is left as it was. Text that
  /// does not open with an object is no message: its first slice reports it unreadable.
  static std::optional<SlicedMessage> start(std::string& text);

  enum class Progress { more, done, unreadable, tooDeep, tooManyValues };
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

  // An object or array opened and not yet closed, and whether it holds a member yet.
  struct Open {
    platform::foundation::Json* value;
    bool empty = true;
  };

  Progress readMembers(std::size_t& scanned);
  Progress open(std::size_t at, std::size_t valueAt);
  Progress close(std::size_t at);
  void releaseReadText();

  std::string text_;
  // On the heap, so that `open_` stays valid when the reader moves.
  std::unique_ptr<platform::foundation::Json> root_;
  // Outermost first; empty before the first slice and once the message is read.
  std::vector<Open> open_;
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
