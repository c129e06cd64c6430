#pragma once

#include <string>

namespace platform::analytics {

/// Where and as whom events go to the Keen service.
struct KeenConfiguration {
  /// The service's public address.
  static constexpr const char* defaultBaseUrl = "https://api.keen.io";

  std::string projectId;
  /// Sent as the Authorization header of every upload; never written to the console.
  std::string writeKey;
  /// Kept for completeness of the setup; uploads never need it.
  std::string readKey;
  /// Scheme, host and optional path prefix, without a trailing "/".
  std::string baseUrl = defaultBaseUrl;
};

}  // namespace platform::analytics
