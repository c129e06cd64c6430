#include "Platform/Database/KeyOrder.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace platform::database {
namespace {

// A byte's rank at the first place two keys differ. Of the lead bytes of UTF-8, 0xEE and 0xEF begin
// U+E000-U+FFFF, whose single UTF-16 unit comes after the surrogates of every character beyond
// U+FFFF (lead bytes 0xF0-0xF4): they rank after every byte. Lead bytes never meet continuation
// bytes at such a place in UTF-8, and two continuation bytes there belong to two characters of
// one length, which UTF-16 orders as their code points.
unsigned rank(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value == 0xEE || value == 0xEF ? value + 0x100 : value;
}

// Integer keys of one value by length, then by bytes.
bool sameValueLess(std::string_view lhs, std::string_view rhs) {
  if (lhs.size() != rhs.size()) return lhs.size() < rhs.size();
  return lhs < rhs;
}

}  // namespace

std::optional<std::int32_t> integerKey(std::string_view key) {
  const bool negative = !key.empty() && key.front() == '-';
  std::string_view digits = key.substr(negative ? 1 : 0);
  if (digits.empty()) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  // Leading zeros stand for nothing; at most ten digits follow them ("0" itself once all are zeros).
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
  if (digits.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

bool textKeyLess(std::string_view lhs, std::string_view rhs) {
  const auto [left, right] = std::mismatch(lhs.begin(), lhs.end(), rhs.begin(), rhs.end());
  if (right == rhs.end()) return false;
  if (left == lhs.end()) return true;
  return rank(*left) < rank(*right);
}

bool keyLess(std::string_view lhs, std::string_view rhs) {
  const auto left = integerKey(lhs);
  const auto right = integerKey(rhs);
  if (left && right) return *left != *right ? *left < *right : sameValueLess(lhs, rhs);
  if (left || right) return left.has_value();
  return textKeyLess(lhs, rhs);
}

void sortKeys(std::vector<std::string>& keys) {
  std::vector<std::pair<std::optional<std::int32_t>, std::string>> ranked;
  ranked.reserve(keys.size());
  for (auto& key : keys) ranked.emplace_back(integerKey(key), std::move(key));
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.first && b.first) return *a.first != *b.first ? *a.first < *b.first : sameValueLess(a.second, b.second);
    if (a.first || b.first) return a.first.has_value();
    return textKeyLess(a.second, b.second);
  });
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = std::move(ranked[i].second);
}

void fromStringOrder(std::vector<std::string>& keys) {
  const auto integers = std::stable_partition(keys.begin(), keys.end(),
                                              [](const std::string& key) { return integerKey(key).has_value(); });
  // Byte order is UTF-16 order but where characters U+E000-U+FFFF meet characters beyond U+FFFF.
  const auto textLess = [](const std::string& a, const std::string& b) { return textKeyLess(a, b); };
  if (!std::is_sorted(integers, keys.end(), textLess)) std::sort(integers, keys.end(), textLess);
  if (integers == keys.begin()) return;
  std::vector<std::string> numbered(std::make_move_iterator(keys.begin()), std::make_move_iterator(integers));
  sortKeys(numbered);
  std::move(numbered.begin(), numbered.end(), keys.begin());
}

}  // namespace platform::database
