#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::database {

/// The opening of a client websocket (RFC 6455): the upgrade request for a "ws://" or "wss://"
/// URL and the check of the server's answer. Offers no extension and no subprotocol.
class WebSocketHandshake {
 public:
  /// Longest answer head (status line and headers) taken from a server.
  static constexpr std::size_t kMaxResponseHeadBytes = 16 * 1024;

  /// Nothing when `url` is no ws or wss URL with a host. `key` is the request's nonce: 16
  /// random bytes.
  static std::optional<WebSocketHandshake> forUrl(std::string_view url, std::string_view key);

  bool isSecure() const { return secure_; }
  /// "host" or "host:port" to connect to (an IPv6 address in brackets).
  const std::string& authority() const { return authority_; }
  /// 443 for wss, 80 for ws: the port when the URL names none.
  std::uint16_t defaultPort() const { return secure_ ? 443 : 80; }

  /// The upgrade request, headers and blank line included.
  std::string request() const;
  /// Why the server's answer head (up to and including its blank line) does not open the
  /// socket: a status other than 101, a missing upgrade, a wrong accept key, an extension or a
  /// subprotocol that was not offered. Nothing when it opens it.
  std::optional<std::string> problemWithResponse(std::string_view head) const;

 private:
  WebSocketHandshake() = default;

  bool secure_ = false;
  std::string authority_;
  std::string target_;
  std::string key_;
};

}  // namespace platform::database
