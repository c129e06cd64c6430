#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform::database {

/// One websocket connection to the database server, the way the client uses it: text messages
/// both ways. Handlers run on the main loop, never inside the call that made the transport, and
/// never after `close()` or destruction.
///
/// A message from the server longer than `kMaxMessageBytes` is never delivered (nor held whole):
/// the transport writes a console line and ends, calling `closed`.
class Transport {
 public:
  /// 32 MiB: the first answer to a listen is one message holding the location's whole value, and a
  /// channel keeping thousands of old records sends several MB (5,000 records of 512 bytes: 2.5
  /// MB). A message this long is read over many turns of the loop.
  static constexpr std::size_t kMaxMessageBytes = std::size_t{32} << 20;
  /// The most values a message from the server may hold (its commas and opening brackets): one per
  /// 16 bytes of the longest message, about what records of short fields hold.
  static constexpr std::size_t kMaxMessageValues = kMaxMessageBytes / 16;
  /// The console line of a message refused for its length.
  static std::string tooLongLine();

  struct Handlers {
    /// The socket is open.
    std::function<void()> opened;
    /// One text message arrived.
    std::function<void(std::string text)> received;
    /// The socket failed to open or ended; called at most once.
    std::function<void()> closed;
  };

  virtual ~Transport() = default;
  /// Sends one text message (dropped when the socket is not open).
  virtual void send(const std::string& text) = 0;
  /// Closes the socket; no handler runs afterwards.
  virtual void close() = 0;
  /// Stops taking what the server sends until `resumeReading`: it waits in the system's buffers,
  /// and once they are full the server's sends wait too. Messages already read from the socket
  /// when this is called (at most one read's worth) may still arrive; `received` may call it.
  virtual void pauseReading() = 0;
  /// Takes what the server sends again, from a later turn of the loop (never inside this call).
  virtual void resumeReading() = 0;
};

/// Opens a transport to a "ws://" or "wss://" URL.
using TransportFactory = std::function<std::unique_ptr<Transport>(const std::string& url, Transport::Handlers)>;

}  // namespace platform::database
