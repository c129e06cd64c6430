#pragma once

#include <string>

namespace platform::database {

/// How an app reaches its backend. Only `databaseUrl` matters to the database client; the others
/// are kept as given.
struct Options {
  std::string googleAppId;
  std::string bundleId;
  std::string gcmSenderId;
  std::string apiKey;
  std::string clientId;
  std::string trackingId;
  std::string androidClientId;
  std::string databaseUrl;
  std::string storageBucket;
  std::string deepLinkUrlScheme;
};

}  // namespace platform::database
