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
  std::string control_;
};

}  // namespace platform::database
