#include "Platform/Net/RedirectPolicy.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "Platform/Foundation/LogText.h"
#include "Platform/Foundation/Url.h"
#include "Platform/Net/UrlForLog.h"

namespace platform::net {

namespace {

// Enough of a refused target's scheme to name it.
constexpr std::size_t kSchemeBytesShown = 32;

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool hasScheme(const std::optional<foundation::Url>& url, std::string_view scheme) {
  return url && url->scheme() && equalIgnoringCase(*url->scheme(), scheme);
}

// The port a request to `url` goes to: the one written, else the scheme's own.
std::optional<unsigned> effectivePort(const foundation::Url& url) {
  if (url.port()) return *url.port();
  if (hasScheme(url, "https")) return 443;
  if (hasScheme(url, "http")) return 80;
  return std::nullopt;
}

// The scheme `url` starts with, as written ("" when it has none).
std::string_view schemeOf(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view scheme = url.substr(0, colon);
  const bool wellFormed = std::isalpha(static_cast<unsigned char>(scheme[0])) &&
                          std::all_of(scheme.begin(), scheme.end(), [](char c) {
                            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                          });
  return wellFormed ? scheme : std::string_view();
}

}  // namespace

bool isDowngrade(std::string_view from, std::string_view to) {
  return hasScheme(foundation::Url::parse(from), "https") && hasScheme(foundation::Url::parse(to), "http");
}

std::optional<std::string> refusedRedirect(std::string_view from, std::string_view to) {
  const std::string_view scheme = schemeOf(to);
  if (!equalIgnoringCase(scheme, "http") && !equalIgnoringCase(scheme, "https")) {
    const std::string named = scheme.empty() ? "an address without a scheme"
                                             : foundation::oneLineText(scheme, kSchemeBytesShown) + ":";
    return "redirect to " + named + " refused (" + urlForLog(from) + ")";
  }
  if (!isDowngrade(from, to)) return std::nullopt;
  return "redirect from https to plain http refused (" + urlForLog(from) + " -> " + urlForLog(to) + ")";
}

bool isSameOrigin(std::string_view from, std::string_view to) {
  const auto a = foundation::Url::parse(from);
  const auto b = foundation::Url::parse(to);
  if (!a || !b || !a->scheme() || !b->scheme() || !a->host() || !b->host()) return false;
  const auto port = effectivePort(*a);
  return equalIgnoringCase(*a->scheme(), *b->scheme()) && equalIgnoringCase(*a->host(), *b->host()) && port &&
         port == effectivePort(*b);
}

void dropHeadersForRedirect(HeaderList& headers, const std::vector<std::string>& credentialNames, bool leavesOrigin,
                            bool dropsBody) {
  static constexpr std::string_view kCredentials[] = {"Authorization", "Cookie"};
  static constexpr std::string_view kBodyHeaders[] = {"Content-Type", "Content-Encoding", "Content-Language",
                                                      "Content-Location"};
  auto named = [](const auto& names, std::string_view name) {
    return std::any_of(std::begin(names), std::end(names),
                       [&](const auto& listed) { return equalIgnoringCase(listed, name); });
  };
  std::erase_if(headers, [&](const auto& header) {
    const std::string_view name = header.first;
    return (leavesOrigin && (named(kCredentials, name) || named(credentialNames, name))) ||
           (dropsBody && named(kBodyHeaders, name));
  });
}

}  // namespace platform::net
