#pragma once

#include <string>
#include <string_view>

#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/HttpResult.h"

typedef struct _GError GError;

namespace platform::net {

/// Why the request to `url` that ended with `result` failed, as a console line may show it: on
/// through `oneLineText` (one line, bounded), and never more of an address than `urlForLog` shows (the
/// description of an address that cannot be formed repeats it whole, so its fault is said
/// instead). Empty for a success.
std::string failureText(const HttpResult& result, std::string_view url);

/// The console line of a failed request: "HTTP: GET <address> failed: <cause>", with the address
/// as `urlForLog` shows it. Empty for a success and for a cancelled request (its caller asked for
/// that).
std::string failedRequestLine(HttpMethod method, std::string_view url, const HttpResult& result);

/// The cause of a request that got no response (a lookup, the connection, TLS, the framing) in
/// words, as the HTTP client and the player's stream source both tell it: what GIO or libsoup
/// said of `error` (the gate's words for a host it refused), through `oneLineText`.
std::string transportFailureText(const GError* error);

}  // namespace platform::net
