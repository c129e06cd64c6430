#include "Platform/Net/HttpUrl.h"

#include <algorithm>
#include <cctype>

#include "Platform/Foundation/Url.h"

namespace platform::net {

std::optional<std::string> httpUrlProblem(std::string_view url) {
  const auto quoted = [&](const char* why) { return "invalid URL \"" + std::string(url) + "\": " + why; };
  const auto parsed = foundation::Url::parse(url);
  if (!parsed) return quoted("not a URL");
  if (!parsed->isAbsolute()) return quoted("not absolute");
  std::string scheme = *parsed->scheme();
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "http" && scheme != "https") return quoted("not http or https");
  if (!parsed->host() || parsed->host()->empty()) return quoted("no host");
  return std::nullopt;
}

}  // namespace platform::net
