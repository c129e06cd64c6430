#pragma once

#include <string>

namespace platform::analytics {

/// Why an analytics client refused an event.
struct AnalyticsError {
  std::string message;
};

}  // namespace platform::analytics
