#pragma once

#include "Platform/Database/Transport.h"

namespace platform::database {

/// Transports over a websocket client of our own on GIO ("ws://" and "wss://"; TLS through
/// glib-networking and the system's CA store), on the main loop's GLib context.
///
/// What the server sends is bounded: a message longer than `Transport::kMaxMessageBytes`, in one
/// frame or in fragments, is refused once its frame header says so (a console line, a close with
/// code 1009, then `closed`); at most 64 KiB is read in one turn of the loop, so a server sending
/// fast never holds the loop; opening (connection, TLS, upgrade) ends within 30 s. Server pings
/// are answered.
TransportFactory webSocketTransportFactory();

}  // namespace platform::database
