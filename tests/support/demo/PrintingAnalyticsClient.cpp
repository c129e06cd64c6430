/*
 * Reports each event the SDK records through the callback first, then returns whatever the
 * uploader's addEvent gives for it.
 */
#include "PrintingAnalyticsClient.h"

namespace demo {

std::optional<platform::analytics::AnalyticsError> PrintingAnalyticsClient::addEvent(
    const platform::analytics::Event& event, const std::string& collection) {
  report_(collection, event);
  return uploader_->addEvent(event, collection);
}

}  // namespace demo
