#include "Services/OverlayEngine/Overlays/Base/OTVOverlayState.h"

#include <array>

namespace otv {

namespace {
constexpr std::array<std::string_view, 7> kNames = {"unknown", "start", "enter", "idle", "click", "exit", "ended"};
}  // namespace

std::int64_t rawValue(OTVOverlayState state) { return static_cast<std::int64_t>(state); }

std::optional<OTVOverlayState> fromRawValue(std::int64_t value, std::type_identity<OTVOverlayState>) {
  if (value < 0 || value >= static_cast<std::int64_t>(kNames.size())) return std::nullopt;
  return static_cast<OTVOverlayState>(value);
}

std::string_view caseName(OTVOverlayState state) {
  const std::int64_t value = rawValue(state);
  return value >= 0 && value < static_cast<std::int64_t>(kNames.size()) ? kNames[static_cast<std::size_t>(value)]
                                                                         : std::string_view();
}

}  // namespace otv
