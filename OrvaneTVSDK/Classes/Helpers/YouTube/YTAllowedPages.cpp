#include "Helpers/YouTube/YTAllowedPages.h"

#include <algorithm>

namespace otv {

namespace {

struct AllowedPage {
  std::string_view host;       // lower case
  bool wwwOptional;            // "www." may stand before the host
  std::string_view pathStart;  // lower case
  std::string_view ending;     // what the address ends with after the path start, lower case
};

constexpr AllowedPage kAllowedPages[] = {
    {"youtube.com", true, "/embed/", ""},
    {"googleads.g.doubleclick.net", false, "/pagead/conversion/", ""},
    {"accounts.google.com", false, "/o/oauth2/", ""},
    {"content.googleapis.com", false, "/static/proxy.html", ""},
    {"tpc.googlesyndication.com", false, "/sodar/", ".html"},
};

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view text, std::string_view lowerCase) {
  return text.size() == lowerCase.size() &&
         std::equal(text.begin(), text.end(), lowerCase.begin(), [](char a, char b) { return asciiLower(a) == b; });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view lowerCase) {
  return text.size() >= lowerCase.size() && equalsIgnoringCase(text.substr(0, lowerCase.size()), lowerCase);
}

bool endsWithIgnoringCase(std::string_view text, std::string_view lowerCase) {
  return text.size() >= lowerCase.size() && equalsIgnoringCase(text.substr(text.size() - lowerCase.size()), lowerCase);
}

bool isPage(const AllowedPage& page, std::string_view host, std::string_view rest) {
  if (page.wwwOptional && startsWithIgnoringCase(host, "www.")) host.remove_prefix(4);
  return equalsIgnoringCase(host, page.host) && startsWithIgnoringCase(rest, page.pathStart) &&
         endsWithIgnoringCase(rest.substr(page.pathStart.size()), page.ending);
}

}  // namespace

bool isAllowedPlayerPage(std::string_view url) {
  static constexpr std::string_view kScheme = "https://";
  if (!startsWithIgnoringCase(url, kScheme) || url.find_first_of("\r\n") != std::string_view::npos) return false;
  const std::string_view afterScheme = url.substr(kScheme.size());
  const auto slash = afterScheme.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view host = afterScheme.substr(0, slash);
  const std::string_view rest = afterScheme.substr(slash);  // path, query and fragment
  return std::any_of(std::begin(kAllowedPages), std::end(kAllowedPages),
                     [&](const AllowedPage& page) { return isPage(page, host, rest); });
}

}  // namespace otv
