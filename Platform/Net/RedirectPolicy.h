#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::net {

/// Whether a redirect from `from` to `to` (absolute URLs) leaves https for plain http. Such a hop
/// is never followed: what was asked for over TLS would come back readable and changeable on the
/// way.
bool isDowngrade(std::string_view from, std::string_view to);

/// Checks one redirect hop: nothing when it may be followed; else why it is refused, for the
/// request's failure (whose console line then tells it once). Refused: a hop to another scheme
/// than http or https ("redirect to file: refused (<from>)", the target's scheme alone, since
/// such an address may hold a path or data of any length), and a hop from https to plain http.
/// It shows no more of the addresses than `urlForLog`.
std::optional<std::string> refusedRedirect(std::string_view from, std::string_view to);

/// Whether `from` and `to` (absolute URLs) share an origin: the same scheme and host in any letter
/// case, and the same port (the scheme's own, 80 or 443, when none is written). An address that
/// does not parse shares none.
bool isSameOrigin(std::string_view from, std::string_view to);

/// Request headers as a list of names and values, in the order they are sent.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

/// Takes out of `headers` what must not follow a redirect, as browsers and curl do. A hop to
/// another origin (`leavesOrigin`) loses every credential: Authorization, Cookie and the headers
/// named in `credentialNames` (names in any letter case). A hop that turns the request into a GET
/// without a body (`dropsBody`) loses the headers that describe the body (Content-Type,
/// Content-Encoding, Content-Language, Content-Location).
void dropHeadersForRedirect(HeaderList& headers, const std::vector<std::string>& credentialNames, bool leavesOrigin,
                            bool dropsBody);

}  // namespace platform::net
