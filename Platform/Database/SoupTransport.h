#pragma once

#include "Platform/Database/Transport.h"

namespace platform::database {

/// Transports over libsoup 3's websocket client on the main GLib context ("ws://" and "wss://";
/// TLS through glib-networking). Incoming messages are limited to 64 MiB.
TransportFactory soupTransportFactory();

}  // namespace platform::database
