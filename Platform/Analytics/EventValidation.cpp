#include "Platform/Analytics/EventValidation.h"

#include <algorithm>

namespace platform::analytics {

namespace {

constexpr std::size_t maxNameLength = 256;

std::optional<AnalyticsError> validateKeys(const Event& event) {
  for (const auto& [key, value] : event) {
    if (key.empty() || key.size() > maxNameLength || key.front() == '$' || key.find('.') != std::string::npos) {
      return AnalyticsError{"invalid event key \"" + key + "\""};
    }
    if (const auto* nested = value.get<Event>()) {
      if (auto error = validateKeys(*nested)) return error;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<AnalyticsError> validateEvent(const Event& event, const std::string& collection) {
  const bool printable =
      std::all_of(collection.begin(), collection.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
  if (collection.empty() || collection.size() > maxNameLength || collection.front() == '$' || !printable) {
    return AnalyticsError{"invalid collection name \"" + collection + "\""};
  }
  return validateKeys(event);
}

}  // namespace platform::analytics
