#pragma once

#include <cstddef>

#include "Platform/Database/Transport.h"

namespace platform::database {

/// How long a websocket transport waits on the server; tests shorten them.
struct WebSocketTimeouts {
  /// Opening: connection, TLS and the upgrade.
  double openingSeconds = 30;
  /// One write the server has not taken (it stopped reading).
  double stalledWriteSeconds = 30;
};

/// Most bytes waiting to be sent, well past what the client sends in a burst.
inline constexpr std::size_t kMaxQueuedBytes = std::size_t{32} << 20;

/// Transports over a websocket client of our own on GIO ("ws://" and "wss://"; TLS through
/// glib-networking and the system's CA store), on the main loop's GLib context.
///
/// What the server sends is bounded: a message longer than `Transport::kMaxMessageBytes`, in one
/// frame or in fragments, is refused once its frame header says so (a console line, a close with
/// code 1009, then `closed`); at most 64 KiB is read in one turn of the loop, so a server sending
/// fast never holds the loop; opening ends within `openingSeconds`.
///
/// What waits to be sent is bounded too. Server pings are answered with one pong for the latest
/// ping read in a turn, sent once what was written before it has left, so a server sending pings
/// without end gets answers at the pace it reads them. A write the server has not taken within
/// `stalledWriteSeconds`, or more than `kMaxQueuedBytes` waiting, ends the socket with a console
/// line (then `closed`): a server that stopped reading would otherwise have the client hold all
/// it sends.
TransportFactory webSocketTransportFactory(WebSocketTimeouts timeouts = {});

}  // namespace platform::database
