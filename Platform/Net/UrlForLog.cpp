/*
 * Reduces a URL to scheme, host, port and path for a log line, dropping everything else; anything
 * without a scheme or non-empty host becomes "(not a URL)".
 */
#include "Platform/Net/UrlForLog.h"

#include "Platform/Foundation/LogText.h"
#include "Platform/Foundation/Url.h"

namespace platform::net {

std::string urlForLog(std::string_view url) {
  const auto parsed = foundation::Url::parse(url);
  if (!parsed || !parsed->scheme() || !parsed->host() || parsed->host()->empty()) return "(not a URL)";
  std::string text = *parsed->scheme() + "://" + *parsed->host();
  if (parsed->port()) text += ":" + std::to_string(*parsed->port());
  text += parsed->path();
  return foundation::oneLineText(text);
}

}  // namespace platform::net
