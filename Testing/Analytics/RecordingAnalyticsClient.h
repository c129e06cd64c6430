#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Analytics/AnalyticsClient.h"

namespace platform::analytics {

/// AnalyticsClient for tests: keeps every accepted event in order and sends nothing. It checks
/// events by the same rules as the real client, and can be told to refuse every event.
class RecordingAnalyticsClient final : public AnalyticsClient {
 public:
  struct Recorded {
    std::string collection;
    Event event;
  };

  explicit RecordingAnalyticsClient(KeenConfiguration configuration = {}) : configuration_(std::move(configuration)) {}

  std::optional<AnalyticsError> addEvent(const Event& event, const std::string& collection) override;

  /// While true, every event is refused with an error.
  void setRefusing(bool refusing) { refusing_ = refusing; }
  const std::vector<Recorded>& events() const { return events_; }
  /// The configuration the client was set up with.
  const KeenConfiguration& configuration() const { return configuration_; }

 private:
  KeenConfiguration configuration_;
  std::vector<Recorded> events_;
  bool refusing_ = false;
};

}  // namespace platform::analytics
