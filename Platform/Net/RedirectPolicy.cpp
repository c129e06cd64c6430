#include "Platform/Net/RedirectPolicy.h"

#include <algorithm>
#include <cctype>

#include "Platform/Foundation/Url.h"
#include "Platform/Net/UrlForLog.h"

namespace platform::net {

namespace {

bool hasScheme(const std::optional<foundation::Url>& url, std::string_view scheme) {
  if (!url || !url->scheme() || url->scheme()->size() != scheme.size()) return false;
  return std::equal(scheme.begin(), scheme.end(), url->scheme()->begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

bool isDowngrade(std::string_view from, std::string_view to) {
  return hasScheme(foundation::Url::parse(from), "https") && hasScheme(foundation::Url::parse(to), "http");
}

std::optional<std::string> refusedRedirect(std::string_view from, std::string_view to) {
  if (!isDowngrade(from, to)) return std::nullopt;
  return "redirect from https to plain http refused (" + urlForLog(from) + " -> " + urlForLog(to) + ")";
}

}  // namespace platform::net
