#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::database {

/// The integer a key stands for when the service sorts it as a number: an optional "-" and
/// digits without a leading zero ("0" itself included) inside the signed 32-bit range.
std::optional<std::int32_t> integerKey(std::string_view key);

/// The service's order of child keys: integer-like keys first, by value; then the others by
/// byte-wise string comparison.
bool keyLess(std::string_view lhs, std::string_view rhs);

}  // namespace platform::database
