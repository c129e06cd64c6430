#include "Testing/Analytics/RecordingAnalyticsClient.h"

#include "Platform/Analytics/EventValidation.h"

namespace platform::analytics {

std::optional<AnalyticsError> RecordingAnalyticsClient::addEvent(const Event& event, const std::string& collection) {
  if (refusing_) return AnalyticsError{"refused"};
  if (auto error = validateEvent(event, collection)) return error;
  events_.push_back({collection, event});
  return std::nullopt;
}

}  // namespace platform::analytics
