#include "Platform/Analytics/AnalyticsClient.h"

#include "Platform/Analytics/KeenClient.h"
#include "Platform/Runtime/NeverDestroyed.h"

namespace platform::analytics {

namespace {
// The shared client and the factory that made it: a client belongs to its factory, so installing
// another factory leaves no client of the old one behind.
struct SharedClient {
  std::shared_ptr<AnalyticsClient> client;
  std::weak_ptr<AnalyticsClient::Factory> madeBy;
};
SharedClient& sharedClient() {
  // Like the services, never ends: a client ending while the process exits would cancel its
  // upload through an HTTP client that may have ended before it.
  static runtime::NeverDestroyed<SharedClient> shared;
  return *shared;
}
}  // namespace

runtime::Service<AnalyticsClient::Factory>& AnalyticsClient::service() {
  static runtime::NeverDestroyed<runtime::Service<Factory>> factory([] {
    return std::make_shared<Factory>([](const KeenConfiguration& configuration) -> std::shared_ptr<AnalyticsClient> {
      return std::make_shared<KeenClient>(configuration, net::HttpClient::shared());
    });
  });
  return *factory;
}

std::shared_ptr<AnalyticsClient> AnalyticsClient::setupShared(const KeenConfiguration& configuration) {
  const auto factory = service().shared();
  sharedClient() = {*factory ? (*factory)(configuration) : nullptr, factory};
  return sharedClient().client;
}

std::shared_ptr<AnalyticsClient> AnalyticsClient::shared() {
  SharedClient& shared = sharedClient();
  const auto& installed = service().current();
  if (!installed || shared.madeBy.lock() != installed) shared = {};
  return shared.client;
}

}  // namespace platform::analytics
