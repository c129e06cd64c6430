#include "Platform/Net/HttpUrl.h"

#include "Platform/Foundation/LogText.h"
#include "Platform/Foundation/Url.h"

namespace platform::net {

std::optional<std::string> httpUrlFault(std::string_view url) {
  const auto parsed = foundation::Url::parse(url);
  if (!parsed) return "not a URL";
  if (!parsed->isAbsolute()) return "not absolute";
  if (!parsed->hasHttpScheme()) return "not http or https";
  if (!parsed->host() || parsed->host()->empty()) return "no host";
  return std::nullopt;
}

std::optional<std::string> httpUrlProblem(std::string_view url) {
  const auto fault = httpUrlFault(url);
  if (!fault) return std::nullopt;
  return "invalid URL " + foundation::quotedLogText(url) + ": " + *fault;
}

}  // namespace platform::net
