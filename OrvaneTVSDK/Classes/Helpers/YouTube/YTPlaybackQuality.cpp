#include "Helpers/YouTube/YTPlaybackQuality.h"

namespace otv {

const std::array<YTPlaybackQuality, 9>& YTPlaybackQualityAllValues() {
  static constexpr std::array<YTPlaybackQuality, 9> kAll = {
      YTPlaybackQuality::small, YTPlaybackQuality::medium, YTPlaybackQuality::large,
      YTPlaybackQuality::hd720, YTPlaybackQuality::hd1080, YTPlaybackQuality::highRes,
      YTPlaybackQuality::auto_, YTPlaybackQuality::def,    YTPlaybackQuality::unknown};
  return kAll;
}

YTPlaybackQuality YTPlaybackQualityGetValue(std::optional<std::string_view> text) {
  if (!text) return YTPlaybackQuality::unknown;
  for (YTPlaybackQuality value : YTPlaybackQualityAllValues()) {
    if (rawValue(value) == *text) return value;
  }
  return YTPlaybackQuality::unknown;
}

}  // namespace otv
