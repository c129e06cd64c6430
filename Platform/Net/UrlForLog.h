#pragma once

#include <string>
#include <string_view>

namespace platform::net {

/// An address as a console line may show it: "scheme://host[:port]/path" and nothing more (no user
/// information, query or fragment, which may carry secrets), through `oneLineText` (one line,
/// bounded, cut at a character boundary and marked). Text that is not an absolute URL with a host
/// shows as "(not a URL)".
std::string urlForLog(std::string_view url);

}  // namespace platform::net
