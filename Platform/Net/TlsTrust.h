#pragma once

#include <string>

typedef struct _SoupSession SoupSession;

namespace platform::net {

/// Makes `session` trust only the certificate authorities in the PEM file `file` in place of the
/// system's store (a private deployment's own authority, or a test's). An empty name changes
/// nothing; a file that cannot be read leaves the system's store, with a console line.
void trustAuthorities(SoupSession* session, const std::string& file);

}  // namespace platform::net
