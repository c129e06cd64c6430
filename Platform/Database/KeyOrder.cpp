#include "Platform/Database/KeyOrder.h"

#include <limits>

namespace platform::database {

std::optional<std::int32_t> integerKey(std::string_view key) {
  std::string_view digits = key;
  bool negative = false;
  if (!digits.empty() && digits.front() == '-') {
    negative = true;
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  if (negative && digits == "0") return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

bool keyLess(std::string_view lhs, std::string_view rhs) {
  auto left = integerKey(lhs);
  auto right = integerKey(rhs);
  if (left && right) return *left < *right;
  if (left || right) return left.has_value();
  return lhs < rhs;
}

}  // namespace platform::database
