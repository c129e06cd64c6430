#include "Helpers/YouTube/YTPlayerState.h"

namespace otv {

const std::array<YTPlayerState, 7>& YTPlayerStateAllValues() {
  static constexpr std::array<YTPlayerState, 7> kAll = {
      YTPlayerState::unstarted, YTPlayerState::ended, YTPlayerState::playing, YTPlayerState::paused,
      YTPlayerState::buffering, YTPlayerState::cued,  YTPlayerState::unknown};
  return kAll;
}

YTPlayerState YTPlayerStateGetValue(std::optional<std::string_view> text) {
  if (!text) return YTPlayerState::unknown;
  for (YTPlayerState value : YTPlayerStateAllValues()) {
    if (rawValue(value) == *text) return value;
  }
  return YTPlayerState::unknown;
}

}  // namespace otv
