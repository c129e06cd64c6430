#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::net {

/// Whether a redirect from `from` to `to` (absolute URLs) leaves https for plain http. Such a hop
/// is never followed: what was asked for over TLS would come back readable and changeable on the
/// way.
bool isDowngrade(std::string_view from, std::string_view to);

/// Checks one redirect hop: nothing when it may be followed; else why it is refused, for the
/// request's failure (whose console line then tells it once). It shows no more of the addresses
/// than `urlForLog`.
std::optional<std::string> refusedRedirect(std::string_view from, std::string_view to);

}  // namespace platform::net
