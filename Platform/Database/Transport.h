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
  /// 1 MiB: a channel's overlays are tens of KB, and reading a message this long stays short.
  static constexpr std::size_t kMaxMessageBytes = std::size_t{1} << 20;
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
