#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Database/WebSocketFrame.h"

namespace platform::database {

/// Reads what a websocket server sends (RFC 6455), frame by frame as the bytes arrive, and joins
/// fragmented messages.
///
/// Memory stays bounded: a message is never held beyond `maxMessageBytes`. A frame that would
/// take its message past the limit fails the reading as soon as its header is read, before its
/// payload arrives, so neither one huge frame nor fragments that never end can grow it. Breaches
/// of the protocol (a masked frame, reserved bits, an unknown or misplaced opcode, a long or
/// fragmented control frame) and a text message that is not UTF-8 fail it too. After a close or
/// a failure nothing more is read.
///
/// The work of one `read` is bounded by its bytes: a text message is checked for UTF-8 as it
/// arrives, and a message longer than 64 KiB is given its room at once (its whole length, or the
/// limit when fragmented) so that it is never copied to grow (the memory is taken by the system
/// only as the bytes arrive).
class WebSocketFrameReader {
 public:
  struct Event {
    enum class Kind { text, binary, ping, pong, close, failure };
    Kind kind = Kind::text;
    /// The message, the ping's or pong's data, the close reason, or why the reading failed.
    std::string data;
    /// For `close`, the server's code (1005 when it gave none); for `failure`, the code to close with.
    std::uint16_t code = 0;

    friend bool operator==(const Event&, const Event&) = default;
  };

  explicit WebSocketFrameReader(std::size_t maxMessageBytes) : maxMessageBytes_(maxMessageBytes) {}

  /// Reads `bytes`, which follow those read before, and appends the events they complete.
  void read(std::string_view bytes, std::vector<Event>& events);
  /// Whether a close or a failure ended the reading.
  bool isDone() const { return done_; }

 private:
  // Reads the header in `header_`; false while it is incomplete.
  bool parseHeader(std::vector<Event>& events);
  void frameComplete(std::vector<Event>& events);
  void fail(std::vector<Event>& events, WebSocketCloseCode code, std::string why);
  // Checks the text message's characters received since the last check, up to a character cut by
  // the end of what came; false (the reading failed) when one is not UTF-8.
  bool checkText(std::vector<Event>& events);

  std::size_t maxMessageBytes_;
  bool done_ = false;

  std::string header_;
  bool inPayload_ = false;
  std::uint64_t remaining_ = 0;
  std::uint8_t opcode_ = 0;
  bool final_ = false;

  bool messageOpen_ = false;
  bool messageIsText_ = false;
  std::string message_;
  // The bytes of `message_` already checked for UTF-8, so that each byte is checked once, as it
  // arrives, and the last frame of a long message is not read whole in one turn.
  std::size_t checked_ = 0;
  std::string control_;
};

}  // namespace platform::database
