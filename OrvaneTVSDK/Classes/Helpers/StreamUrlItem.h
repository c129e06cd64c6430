#pragma once

#include <optional>
#include <string>

namespace otv {

/// What a stream address names through its query item `name` (the video of a watch address, the
/// channel of a Twitch address): that item's value, ending at the next "&" or "#" and
/// percent-decoded. Only an address without the item falls back to the text between its first
/// "=" and the next "=" (or the end). None when the result is empty: an item that is present but
/// empty, or whose value does not percent-decode, names nothing, and nothing is taken from what
/// follows it.
std::optional<std::string> streamUrlItem(const std::string& url, const std::string& name);

}  // namespace otv
