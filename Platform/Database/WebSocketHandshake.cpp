#include "Platform/Database/WebSocketHandshake.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "Platform/Foundation/LogText.h"
#include "Platform/Foundation/Url.h"

namespace platform::database {

namespace {

constexpr std::string_view kAcceptSuffix = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string lowered(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
  return result;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string base64(std::string_view bytes) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string text(encoded);
  g_free(encoded);
  return text;
}

// The accept key a server must answer to `key`: base64 of the SHA-1 of the key and a fixed text.
std::string acceptFor(std::string_view key) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA1);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(key.data()), static_cast<gssize>(key.size()));
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(kAcceptSuffix.data()),
                    static_cast<gssize>(kAcceptSuffix.size()));
  guint8 digest[20];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  return base64(std::string_view(reinterpret_cast<const char*>(digest), length));
}

// Whether a comma-separated header value holds `token` (compared without case).
bool hasToken(std::string_view value, std::string_view token) {
  while (!value.empty()) {
    const auto comma = value.find(',');
    if (lowered(trimmed(value.substr(0, comma))) == token) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

std::optional<WebSocketHandshake> WebSocketHandshake::forUrl(std::string_view url, std::string_view key) {
  const auto parsed = foundation::Url::parse(url);
  if (!parsed || !parsed->scheme() || !parsed->host() || parsed->host()->empty() || parsed->userInfo()) {
    return std::nullopt;
  }
  const std::string scheme = lowered(*parsed->scheme());
  if (scheme != "ws" && scheme != "wss") return std::nullopt;
  WebSocketHandshake handshake;
  handshake.secure_ = scheme == "wss";
  handshake.authority_ = *parsed->host();
  if (parsed->port()) handshake.authority_ += ":" + std::to_string(*parsed->port());
  handshake.target_ = parsed->path().empty() ? "/" : parsed->path();
  if (parsed->query()) handshake.target_ += "?" + *parsed->query();
  handshake.key_ = base64(key);
  return handshake;
}

std::string WebSocketHandshake::request() const {
  return "GET " + target_ + " HTTP/1.1\r\nHost: " + authority_ +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key_ +
         "\r\nSec-WebSocket-Version: 13\r\nUser-Agent: OrvaneTVSDK\r\n\r\n";
}

std::optional<std::string> WebSocketHandshake::problemWithResponse(std::string_view head) const {
  std::vector<std::string_view> lines;
  while (!head.empty()) {
    const auto end = head.find('\n');
    const std::string_view line = trimmed(head.substr(0, end));
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    head.remove_prefix(end + 1);
  }
  if (lines.empty()) return "empty answer";
  const std::string_view status = lines.front();
  if (status.substr(0, 5) != "HTTP/" || status.find(' ') == std::string_view::npos ||
      status.substr(status.find(' ') + 1, 3) != "101") {
    return "the server answered " + foundation::quotedLogText(status);
  }
  bool upgrade = false;
  bool connection = false;
  std::optional<std::string> accept;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto colon = lines[i].find(':');
    if (colon == std::string_view::npos) return "malformed header";
    const std::string name = lowered(trimmed(lines[i].substr(0, colon)));
    const std::string_view value = trimmed(lines[i].substr(colon + 1));
    if (name == "upgrade") upgrade = upgrade || hasToken(value, "websocket");
    if (name == "connection") connection = connection || hasToken(value, "upgrade");
    if (name == "sec-websocket-accept") accept = std::string(value);
    if ((name == "sec-websocket-extensions" || name == "sec-websocket-protocol") && !value.empty()) {
      return "the server chose an extension or subprotocol that was not offered";
    }
  }
  if (!upgrade || !connection) return "the server did not upgrade the connection";
  if (accept != acceptFor(key_)) return "wrong accept key";
  return std::nullopt;
}

}  // namespace platform::database
