#include "Services/PlayerEngine/Players/Base/OTVPlayerState.h"

namespace otv {

std::int64_t rawValue(OTVPlayerState state) { return static_cast<std::int64_t>(state); }

std::optional<OTVPlayerState> fromRawValue(std::int64_t raw, std::type_identity<OTVPlayerState>) {
  if (raw < rawValue(OTVPlayerState::unknown) || raw > rawValue(OTVPlayerState::stopped)) return std::nullopt;
  return static_cast<OTVPlayerState>(raw);
}

std::string_view caseName(OTVPlayerState state) {
  switch (state) {
    case OTVPlayerState::unknown: return "unknown";
    case OTVPlayerState::buffering: return "buffering";
    case OTVPlayerState::ready: return "ready";
    case OTVPlayerState::playing: return "playing";
    case OTVPlayerState::paused: return "paused";
    case OTVPlayerState::stopped: return "stopped";
  }
  return "unknown";
}

}  // namespace otv
