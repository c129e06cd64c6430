#pragma once

#include <optional>
#include <string>

namespace otv {

/// The Twitch channel a channel URL names: the value of its query item "channel" (ending at the
/// next "&" or "#", percent-decoded). Only a URL without that item falls back to the text between
/// its first "=" and the next "=" (or the end). None when the name would be empty, or when the
/// item is there but its value does not percent-decode.
std::optional<std::string> twitchChannelName(const std::string& channelUrl);

}  // namespace otv
