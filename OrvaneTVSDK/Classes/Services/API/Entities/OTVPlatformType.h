#pragma once

#include <array>

#include "Common/RawRepresentable.h"

namespace otv {

/// Where a stream lives; chooses the player view and whether a Twitch channel is resolved first.
enum class OTVPlatformType { unknown, videoTwitch, videoYouTube, videoOrvane };

/// Raw values "unknown", "video/twitch", "video/youtube", "video/orvane".
constexpr std::array<EnumCase<OTVPlatformType>, 4> enumCases(OTVPlatformType) {
  return {{
      {OTVPlatformType::unknown, "unknown", "unknown"},
      {OTVPlatformType::videoTwitch, "video/twitch", "videoTwitch"},
      {OTVPlatformType::videoYouTube, "video/youtube", "videoYouTube"},
      {OTVPlatformType::videoOrvane, "video/orvane", "videoOrvane"},
  }};
}

/// Every case in declaration order, `unknown` first.
inline const std::array<OTVPlatformType, 4>& OTVPlatformTypeAllTypes() {
  static constexpr auto kAll = allCases<OTVPlatformType>();
  return kAll;
}

}  // namespace otv
