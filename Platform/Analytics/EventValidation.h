#pragma once

#include <optional>
#include <string>

#include "Platform/Analytics/AnalyticsClient.h"

namespace platform::analytics {

/// The service's rules for what it stores: a collection name of 1 to 256 printable ASCII
/// characters not starting with "$"; every key, nested ones included, 1 to 256 characters, not
/// starting with "$" and without ".". The first rule broken, or nothing.
std::optional<AnalyticsError> validateEvent(const Event& event, const std::string& collection);

}  // namespace platform::analytics
