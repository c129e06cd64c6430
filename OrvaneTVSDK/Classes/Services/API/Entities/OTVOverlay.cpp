#include "Services/API/Entities/OTVOverlay.h"

#include <charconv>
#include <limits>
#include <string_view>

#include "Platform/Foundation/RawValue.h"
#include "Services/API/Entities/RecordFields.h"

namespace otv {

namespace {

// A whole part that is an optional "+" or "-" and then decimal digits, within 64 bits.
std::optional<std::int64_t> decimalInteger(std::string_view part) {
  std::string_view digits = part;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || (digits.front() == '-' && part.front() == '+')) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

}  // namespace

OTVOverlay::OTVOverlay(const platform::foundation::JsonObject& json) {
  json.read("id", id);
  json.read("name", name);
  json.read("enabled", enabled);
  json.read("live", streamON);
  json.read("goLiveEvery", goLiveEvery);
  std::optional<std::string> interval;
  json.read("goLiveEveryValue", interval);
  goLiveEveryValue = static_cast<double>(getSecondsCount(interval));
  json.read("stayLiveFor", stayLiveFor);
  json.read("duration", duration);
  json.read("goLiveAt", goLiveAt);
  json.read("start", start);
  json.read("user", user);
  json.read("type.name", type);
  json.read("data", data);
  readHeld(json, "poll", poll);
}

std::int64_t OTVOverlay::getSecondsCount(const std::optional<std::string>& timeString) {
  std::int64_t total = 0;
  if (!timeString) return total;
  std::int64_t multiplier = 1;
  std::string_view rest = *timeString;
  // Parts from the last to the first; n colons give n + 1 parts, empty ones included.
  for (;;) {
    const std::size_t colon = rest.rfind(':');
    const std::string_view part = colon == std::string_view::npos ? rest : rest.substr(colon + 1);
    if (auto value = decimalInteger(part)) {
      total = saturatingAdd(total, saturatingMultiply(*value, multiplier));
      if (multiplier < 3600) multiplier *= 60;
    }
    if (colon == std::string_view::npos) break;
    rest = rest.substr(0, colon);
  }
  return total;
}

OTVOverlayType OTVOverlay::getOverlayType() const {
  if (!type) return OTVOverlayType::unknown;
  return platform::foundation::fromRawValue<OTVOverlayType>(*type).value_or(OTVOverlayType::unknown);
}

platform::foundation::AnalyticsDictionary OTVOverlay::serialize() const {
  return {
      {"id", analyticsText(id)},     {"name", analyticsText(name)},
      {"enabled", enabled},          {"streamON", streamON},
      {"goLiveEvery", goLiveEvery},  {"goLiveEveryValue", goLiveEveryValue},
      {"goLiveAt", goLiveAt},        {"start", start},
      {"stayLiveFor", stayLiveFor},  {"duration", duration},
      {"type", analyticsText(type)}, {"user", analyticsRecord(user)},
  };
}

}  // namespace otv
