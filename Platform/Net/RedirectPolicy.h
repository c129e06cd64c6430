#pragma once

#include <string_view>

namespace platform::net {

/// Whether a redirection from `from` to `to` (both absolute URLs) takes a request from https
/// down to plain http, which a client never follows: what was asked for over TLS would then
/// travel, and come back, in the clear. Schemes are compared in any case; a redirection that
/// keeps its scheme, or goes up from http to https, is no downgrade.
bool isRedirectDowngrade(std::string_view from, std::string_view to);

}  // namespace platform::net
