#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

namespace otv {

/// The display states of a head-to-head poll.
enum class OTVOverlayDataHotspotPollState { collapsed, expanded, result };

/// "collapsed", "expanded", "result".
std::string_view rawValue(OTVOverlayDataHotspotPollState state);
/// The case whose raw value is exactly `text` (case-sensitive, untrimmed), or nothing.
std::optional<OTVOverlayDataHotspotPollState> fromRawValue(std::string_view text,
                                                           std::type_identity<OTVOverlayDataHotspotPollState>);
std::string_view caseName(OTVOverlayDataHotspotPollState state);

/// Every state in declaration order.
const std::array<OTVOverlayDataHotspotPollState, 3>& OTVOverlayDataHotspotPollStateAllStates();

}  // namespace otv
