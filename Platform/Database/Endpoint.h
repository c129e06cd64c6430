#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::database {

/// Where a database lives, taken from its configured URL.
///
/// "https://<ns>.firebaseio.com" gives host "<ns>.firebaseio.com" and namespace "<ns>" (the
/// host's first label); a "ns" query value names the namespace explicitly
/// ("http://127.0.0.1:9000?ns=test"). http and ws connect without TLS, https and wss with it.
struct Endpoint {
  bool secure = true;
  std::string host;  // "name" or "name:port"
  std::string ns;

  /// Nothing when the URL has another scheme, no host, or gives no namespace.
  static std::optional<Endpoint> parse(std::string_view url);

  /// The websocket URL for `host`: "<ws|wss>://<host>/.ws?v=5&ns=<ns>", plus "&ls=<session>" when
  /// a previous session is resumed.
  std::string socketUrl(const std::string& host, const std::string& lastSession = {}) const;

  /// Whether a host named by the server can be used in a socket URL: a host name, IPv4 or
  /// bracketed IPv6 address with an optional port, and nothing else.
  static bool isUsableHost(std::string_view host);
};

}  // namespace platform::database
