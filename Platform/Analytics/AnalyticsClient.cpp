#include "Platform/Analytics/AnalyticsClient.h"

#include "Platform/Analytics/KeenClient.h"

namespace platform::analytics {

namespace {
AnalyticsClient::Factory& factory() {
  static AnalyticsClient::Factory installed;
  return installed;
}
std::shared_ptr<AnalyticsClient>& sharedClient() {
  static std::shared_ptr<AnalyticsClient> client;
  return client;
}
}  // namespace

std::shared_ptr<AnalyticsClient> AnalyticsClient::setupShared(const KeenConfiguration& configuration) {
  if (factory()) {
    sharedClient() = factory()(configuration);
  } else {
    sharedClient() = std::make_shared<KeenClient>(configuration, net::HttpClient::shared());
  }
  return sharedClient();
}

std::shared_ptr<AnalyticsClient> AnalyticsClient::shared() { return sharedClient(); }

void AnalyticsClient::setFactory(Factory make) {
  factory() = std::move(make);
  sharedClient().reset();
}

}  // namespace platform::analytics
