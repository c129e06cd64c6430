#include "Helpers/StreamUrlItem.h"

#include "Platform/Foundation/UrlQuery.h"

namespace otv {

std::optional<std::string> streamUrlItem(const std::string& url, const std::string& name) {
  if (auto item = platform::foundation::queryItemValue(url, name)) {
    if (item->empty()) return std::nullopt;
    return item;
  }
  const auto first = url.find('=');
  if (first == std::string::npos) return std::nullopt;
  const auto next = url.find('=', first + 1);
  std::string piece = url.substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
  if (piece.empty()) return std::nullopt;
  return piece;
}

}  // namespace otv
