#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::net {

/// Why `url` cannot be formed into an HTTP request (not absolute, not http/https, no host,
/// characters a URL may not hold); nothing when it can. Every client checks URLs through this.
std::optional<std::string> httpUrlProblem(std::string_view url);

}  // namespace platform::net
