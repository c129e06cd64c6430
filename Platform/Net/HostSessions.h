#pragma once

#include <cstddef>

typedef struct _SoupSession SoupSession;
typedef struct _GUri GUri;

namespace platform::net {

/// Sessions that look host names up only through the process's HostLookupGate.
///
/// libsoup looks the host of a request's address up by itself when it connects, unless its
/// session connects to one fixed place (`remote-connectable`). So each scheme, host and port a
/// base session is asked to reach gets a session of its own, made like the base (the same
/// properties: time-outs, user agent, the authorities it was told to trust, connection limits;
/// its content decoder or sniffer; the system's TLS store and proxy resolver it takes itself),
/// whose connections go to a GatedAddress for that host. At most `kMostHosts` are
/// kept with each base, the least recently asked for let go first: whoever holds one keeps it
/// (a request under way, a body being read). Any thread.
class HostSessions {
 public:
  static constexpr std::size_t kMostHosts = 64;

  /// A new reference to the session of `base` for `uri`'s scheme, host and port; `base` itself
  /// (referenced) for an address without a host.
  static SoupSession* forUri(SoupSession* base, GUri* uri);
};

}  // namespace platform::net
