#include "Platform/Net/HttpClient.h"

#include "Platform/Net/SoupHttpClient.h"
#include "Platform/Runtime/NeverDestroyed.h"

namespace platform::net {

runtime::Service<HttpClient>& HttpClient::service() {
  static runtime::NeverDestroyed<runtime::Service<HttpClient>> client([] { return std::make_shared<SoupHttpClient>(); });
  return *client;
}

std::shared_ptr<HttpClient> HttpClient::shared() { return service().shared(); }

}  // namespace platform::net
