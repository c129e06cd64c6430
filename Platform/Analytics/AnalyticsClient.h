#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Analytics/AnalyticsError.h"
#include "Platform/Analytics/KeenConfiguration.h"
#include "Platform/Foundation/AnalyticsValue.h"
#include "Platform/Runtime/Service.h"

namespace platform::analytics {

/// One analytics event: text keys to texts, booleans, numbers and nested dictionaries.
using Event = foundation::AnalyticsDictionary;

/// Records analytics events. Adding an event answers at once; delivering it is the client's
/// own business, and no delivery failure ever reaches the caller.
class AnalyticsClient {
 public:
  using Factory = std::function<std::shared_ptr<AnalyticsClient>(const KeenConfiguration&)>;

  virtual ~AnalyticsClient() = default;

  /// Validates `event` and queues it for `collection`; an error when it is refused (an invalid
  /// collection or key, a full queue), and nothing is queued then.
  virtual std::optional<AnalyticsError> addEvent(const Event& event, const std::string& collection) = 0;

  /// Sets up the process's shared client for `configuration` with the installed factory and
  /// returns it. A later call replaces it.
  static std::shared_ptr<AnalyticsClient> setupShared(const KeenConfiguration& configuration);
  /// The shared client; null before `setupShared`, and again once another factory is installed.
  static std::shared_ptr<AnalyticsClient> shared();
  /// How `setupShared` makes the client: a KeenClient over the shared HTTP client unless another
  /// factory was installed (tests install one of recording clients).
  static runtime::Service<Factory>& service();
};

}  // namespace platform::analytics
