#pragma once

#include <string>
#include <string_view>

namespace platform::net {

/// An address as a console line may show it: "scheme://host[:port]/path" and nothing more (no user
/// information, query or fragment, which may carry secrets), kept to one line and at most 160
/// characters ("..." marks a cut). Text that is not an absolute URL with a host shows as
/// "(not a URL)".
std::string urlForLog(std::string_view url);

}  // namespace platform::net
