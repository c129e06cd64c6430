#include "Services/PlayerEngine/Layers/OTVPlayerEngineState.h"

namespace otv {

std::int64_t rawValue(OTVPlayerEngineState state) { return static_cast<std::int64_t>(state); }

std::optional<OTVPlayerEngineState> fromRawValue(std::int64_t raw, std::type_identity<OTVPlayerEngineState>) {
  if (raw < rawValue(OTVPlayerEngineState::none) || raw > rawValue(OTVPlayerEngineState::message)) return std::nullopt;
  return static_cast<OTVPlayerEngineState>(raw);
}

std::string_view caseName(OTVPlayerEngineState state) {
  switch (state) {
    case OTVPlayerEngineState::none: return "none";
    case OTVPlayerEngineState::loadingIndicator: return "loadingIndicator";
    case OTVPlayerEngineState::loadingCover: return "loadingCover";
    case OTVPlayerEngineState::offlineCover: return "offlineCover";
    case OTVPlayerEngineState::message: return "message";
  }
  return "none";
}

}  // namespace otv
