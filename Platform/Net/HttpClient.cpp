#include "Platform/Net/HttpClient.h"

#include "Platform/Net/SoupHttpClient.h"

namespace platform::net {

namespace {
std::shared_ptr<HttpClient>& installed() {
  static std::shared_ptr<HttpClient> client;
  return client;
}
}  // namespace

std::shared_ptr<HttpClient> HttpClient::shared() {
  auto& client = installed();
  if (!client) client = std::make_shared<SoupHttpClient>();
  return client;
}

void HttpClient::setShared(std::shared_ptr<HttpClient> client) { installed() = std::move(client); }

}  // namespace platform::net
