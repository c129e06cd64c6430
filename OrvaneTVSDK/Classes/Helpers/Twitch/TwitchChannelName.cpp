#include "Helpers/Twitch/TwitchChannelName.h"

#include "Platform/Foundation/UrlQuery.h"

namespace otv {

std::optional<std::string> twitchChannelName(const std::string& channelUrl) {
  if (auto item = platform::foundation::queryItemValue(channelUrl, "channel")) {
    if (item->empty()) return std::nullopt;
    return item;
  }
  const auto first = channelUrl.find('=');
  if (first == std::string::npos) return std::nullopt;
  const auto next = channelUrl.find('=', first + 1);
  std::string piece = channelUrl.substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
  if (piece.empty()) return std::nullopt;
  return piece;
}

}  // namespace otv
