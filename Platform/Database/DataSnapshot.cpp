#include "Platform/Database/DataSnapshot.h"

#include <cmath>

#include "Platform/Foundation/JsonAccess.h"

namespace platform::database {

std::optional<std::int64_t> DataSnapshot::integerValue() const {
  const auto& json = foundation::JsonAccess::json(value_);
  if (json.is_boolean()) return json.get<bool>() ? 1 : 0;
  if (json.is_number_integer()) return json.get<std::int64_t>();
  if (json.is_number_unsigned()) {
    auto value = json.get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (json.is_number_float()) {
    double value = json.get<double>();
    if (std::trunc(value) != value || std::fabs(value) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  return std::nullopt;
}

}  // namespace platform::database
