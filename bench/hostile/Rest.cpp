// The REST rows: the SDK's networking service fetching a channel from the REST peer, beside libsoup
// alone reading the same answer whole.
#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "Platform/Net/SoupHttpClient.h"
#include "Platform/Runtime/Log.h"
#include "Services/API/OTVNetworkingService.h"
#include "bench/hostile/Common.h"
#include "bench/hostile/Rows.h"
#include "support/HostSettings.h"

namespace otvbench {

double sdkRest(const std::string& id) {
  otvtest::HostSettings settings;
  settings.setApiHost(restPeer().baseUrl());
  platform::runtime::LogCapture quiet;
  otv::OTVNetworkingService service(std::make_shared<platform::net::SoupHttpClient>());
  auto channel = service.fetchChannelDetails(id);
  return longestTurn([&] { return !channel.isPending(); });
}

double soupRest(const std::string& id) {
  return soupSendAndRead(soup_message_new("GET", (restPeer().baseUrl() + "/channels/" + id).c_str()));
}

}  // namespace otvbench
