#include "Helpers/StreamUrlItem.h"

#include "Platform/Foundation/UrlQuery.h"

namespace otv {

std::optional<std::string> streamUrlItem(const std::string& url, const std::string& name) {
  // An item that is there decides, also when it names nothing: the fallback below would read a
  // broken or empty item's own text, and what follows it, as a name.
  if (auto item = platform::foundation::queryItem(url, name)) {
    if (!item->value || item->value->empty()) return std::nullopt;
    return item->value;
  }
  const auto first = url.find('=');
  if (first == std::string::npos) return std::nullopt;
  const auto next = url.find('=', first + 1);
  std::string piece = url.substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
  if (piece.empty()) return std::nullopt;
  return piece;
}

}  // namespace otv
