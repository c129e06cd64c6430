#include "Helpers/Twitch/TwitchChannelName.h"

#include "Helpers/StreamUrlItem.h"

namespace otv {

std::optional<std::string> twitchChannelName(const std::string& channelUrl) {
  return streamUrlItem(channelUrl, "channel");
}

}  // namespace otv
