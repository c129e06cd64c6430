#include "Platform/Net/RedirectPolicy.h"

namespace platform::net {

namespace {

// Whether `url` starts with `scheme` (lower case) and ":", in any case.
bool hasScheme(std::string_view url, std::string_view scheme) {
  if (url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    const char c = url[i] >= 'A' && url[i] <= 'Z' ? char(url[i] - 'A' + 'a') : url[i];
    if (c != scheme[i]) return false;
  }
  return true;
}

}  // namespace

bool isRedirectDowngrade(std::string_view from, std::string_view to) {
  return hasScheme(from, "https") && hasScheme(to, "http");
}

}  // namespace platform::net
