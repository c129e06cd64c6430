#include "Platform/Database/Endpoint.h"

#include <algorithm>

#include "Platform/Foundation/PercentEncoding.h"
#include "Platform/Foundation/Url.h"

namespace platform::database {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::optional<std::string> queryValue(const std::string& query, std::string_view name) {
  std::string_view rest = query;
  while (!rest.empty()) {
    auto amp = rest.find('&');
    auto pair = rest.substr(0, amp);
    auto eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Endpoint> Endpoint::parse(std::string_view text) {
  auto url = foundation::Url::parse(text);
  if (!url || !url->scheme() || !url->host() || url->host()->empty()) return std::nullopt;
  auto scheme = lower(*url->scheme());
  Endpoint endpoint;
  if (scheme == "https" || scheme == "wss") {
    endpoint.secure = true;
  } else if (scheme == "http" || scheme == "ws") {
    endpoint.secure = false;
  } else {
    return std::nullopt;
  }
  endpoint.host = *url->host();
  if (url->port()) endpoint.host.append(":").append(std::to_string(*url->port()));
  if (url->query()) endpoint.ns = queryValue(*url->query(), "ns").value_or("");
  if (endpoint.ns.empty()) {
    auto dot = url->host()->find('.');
    if (dot != std::string::npos) endpoint.ns = url->host()->substr(0, dot);
  }
  if (endpoint.ns.empty()) return std::nullopt;
  return endpoint;
}

std::string Endpoint::socketUrl(const std::string& host, const std::string& lastSession) const {
  std::string url(secure ? "wss://" : "ws://");
  url.append(host).append("/.ws?v=5&ns=").append(foundation::percentEncodeQueryValue(ns));
  if (!lastSession.empty()) url.append("&ls=").append(foundation::percentEncodeQueryValue(lastSession));
  return url;
}

bool Endpoint::isUsableHost(std::string_view host) {
  if (host.empty()) return false;
  std::string text("ws://");
  text.append(host).append("/");
  auto url = foundation::Url::parse(text);
  if (!url || !url->host() || url->host()->empty() || url->userInfo() || url->path() != "/") return false;
  std::string expected = *url->host();
  if (url->port()) expected.append(":").append(std::to_string(*url->port()));
  return expected == host;
}

}  // namespace platform::database
