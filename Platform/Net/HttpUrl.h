#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::net {

/// Why `url` is no absolute http or https URL with a host: "not a URL" (characters a URL may
/// not hold included), "not absolute", "not http or https" or "no host"; nothing when it is one.
/// The reason does not repeat the URL, so it may be logged whatever the URL carries.
std::optional<std::string> httpUrlFault(std::string_view url);

/// Why `url` cannot be formed into an HTTP request, as "invalid URL \"<url>\": <httpUrlFault>",
/// the URL quoted as `quotedLogText` quotes outside text (escaped, cut past `kLogValueBytes`), so
/// the reason may be logged whatever the URL carries; nothing when it can. Every client checks URLs
/// through this.
std::optional<std::string> httpUrlProblem(std::string_view url);

}  // namespace platform::net
