#pragma once

#include <cstdint>
#include <string>

typedef struct _GSocketConnectable GSocketConnectable;

namespace platform::net {

/// Where a GIO or libsoup connection to a host goes when its name is to be looked up only through
/// the process's HostLookupGate: a GNetworkAddress for `host`, `port` and `scheme` (so TLS checks
/// the server's certificate against `host`, and proxies are asked as for any address) whose
/// addresses come from the gate. Enumerating it never starts a lookup of its own: a host the gate
/// refuses fails the connection with the gate's words (a GIO error "not found", or "timed out" for a
/// lookup that gave no answer), and an address literal is its own address.
///
/// The gate lives on the main loop. An asynchronous enumeration started on any thread, and a
/// blocking one on any thread but the main loop's, ask it there and wait for its answer; either
/// ends at once when its cancellable is cancelled, and the gate answers within its lookup time.
/// A blocking enumeration on the main loop's own thread fails at once (it would wait for itself).
/// `host` is a name or an address literal as GIO writes it (an IPv6 one without brackets); an
/// empty one fails as a refused host. Returns a new reference.
GSocketConnectable* newGatedAddress(const std::string& host, std::uint16_t port, const std::string& scheme);

}  // namespace platform::net
