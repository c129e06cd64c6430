#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace platform::database {

/// A long data push from the server, read a slice at a time so that no main-loop turn parses
/// the whole of it (a megabyte of small records costs far more to read than one turn may take).
///
/// The push's data object ("d" of the body "b" of the data message "d") is read member by member,
/// about `kSliceBytes` of text per `readSlice`; the rest of the message is read at once, with the
/// data left out. The result is what reading the whole text at once gives (the last of repeated
/// keys wins), and text the whole reading would refuse is refused too: `readSlice` reports it,
/// and nothing of the message is kept. Callers check the text's nesting and size before.
class SlicedMessage {
 public:
  /// Messages shorter than this are read at once.
  static constexpr std::size_t kMinBytes = 65536;
  /// About how much text one slice reads.
  static constexpr std::size_t kSliceBytes = 65536;

  /// A reader of `text`, when it is a data push of at least `kMinBytes` whose data is an object;
  /// nothing otherwise (the text is then read at once, as any other). The reader takes the text;
  /// without one, `text` is left as it was.
  static std::optional<SlicedMessage> start(std::string& text);

  enum class Progress { more, done, unreadable };
  /// Reads the next slice of members.
  Progress readSlice();
  /// The whole message, once `readSlice` reported `done`.
  nlohmann::json take();
  /// The message's text, for a console line when it is unreadable.
  const std::string& text() const { return text_; }

 private:
  SlicedMessage(std::string text, nlohmann::json envelope, std::size_t cursor, std::size_t end)
      : text_(std::move(text)), envelope_(std::move(envelope)), cursor_(cursor), end_(end) {}

  std::string text_;
  // The message with its data left out (null in its place).
  nlohmann::json envelope_;
  nlohmann::json data_ = nlohmann::json::object();
  // Where the next member (or the closing brace) of the data object starts, and where it ends.
  std::size_t cursor_;
  std::size_t end_;
  bool expectComma_ = false;
};

}  // namespace platform::database
