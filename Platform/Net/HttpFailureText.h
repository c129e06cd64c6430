#pragma once

#include <string>
#include <string_view>

#include "Platform/Net/HttpResult.h"

namespace platform::net {

/// Why the request to `url` that ended with `result` failed, as a console line may show it: on
/// one line, at most 300 characters, and never more of an address than `urlForLog` shows (the
/// description of an address that cannot be formed repeats it whole, so its fault is said
/// instead). Empty for a success.
std::string failureText(const HttpResult& result, std::string_view url);

}  // namespace platform::net
