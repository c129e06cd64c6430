#include "Platform/Foundation/UrlQuery.h"

#include <string_view>

#include "Platform/Foundation/PercentEncoding.h"

namespace platform::foundation {

std::optional<UrlQueryItem> queryItem(const std::string& url, const std::string& name) {
  const std::string_view text(url);
  const auto questionMark = text.find('?');
  if (questionMark == std::string_view::npos) return std::nullopt;
  const auto fragment = text.find('#');
  if (fragment != std::string_view::npos && fragment < questionMark) return std::nullopt;
  std::string_view query = text.substr(questionMark + 1, fragment == std::string_view::npos
                                                             ? std::string_view::npos
                                                             : fragment - questionMark - 1);
  while (true) {
    const auto ampersand = query.find('&');
    const std::string_view item = query.substr(0, ampersand);
    const auto equals = item.find('=');
    const auto itemName = percentDecode(item.substr(0, equals));
    if (itemName && *itemName == name) {
      if (equals == std::string_view::npos) return UrlQueryItem{std::string()};
      return UrlQueryItem{percentDecode(item.substr(equals + 1))};
    }
    if (ampersand == std::string_view::npos) return std::nullopt;
    query.remove_prefix(ampersand + 1);
  }
}

std::optional<std::string> queryItemValue(const std::string& url, const std::string& name) {
  auto item = queryItem(url, name);
  return item ? std::move(item->value) : std::nullopt;
}

}  // namespace platform::foundation
