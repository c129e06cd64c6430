#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Analytics/AnalyticsClient.h"
#include "Platform/Analytics/KeenClient.h"

namespace demo {

/// The analytics client the demo gives the SDK: every event the SDK records is told through
/// `report` (with its collection) and goes on to a KeenClient, which uploads it to
/// the configured collector.
class PrintingAnalyticsClient final : public platform::analytics::AnalyticsClient {
 public:
  using Report = std::function<void(const std::string& collection, const platform::analytics::Event& event)>;

  PrintingAnalyticsClient(std::shared_ptr<platform::analytics::KeenClient> uploader, Report report)
      : uploader_(std::move(uploader)), report_(std::move(report)) {}

  std::optional<platform::analytics::AnalyticsError> addEvent(const platform::analytics::Event& event,
                                                             const std::string& collection) override;

  /// The client that uploads (to flush it before the demo ends).
  const std::shared_ptr<platform::analytics::KeenClient>& uploader() const { return uploader_; }

 private:
  std::shared_ptr<platform::analytics::KeenClient> uploader_;
  Report report_;
};

}  // namespace demo
