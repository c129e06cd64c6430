#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

namespace otv {

/// Where a stream lives; chooses the player view and whether a Twitch channel is resolved first.
enum class OTVPlatformType { unknown, videoTwitch, videoYouTube, videoOrvane };

/// "unknown", "video/twitch", "video/youtube", "video/orvane".
std::string_view rawValue(OTVPlatformType type);
/// The case whose raw value is exactly `text` (case-sensitive, untrimmed), or nothing.
std::optional<OTVPlatformType> fromRawValue(std::string_view text, std::type_identity<OTVPlatformType>);
std::string_view caseName(OTVPlatformType type);

/// Every case in declaration order, `unknown` first.
const std::array<OTVPlatformType, 4>& OTVPlatformTypeAllTypes();

}  // namespace otv
