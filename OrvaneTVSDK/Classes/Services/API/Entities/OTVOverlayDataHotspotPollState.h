#pragma once

#include <array>

#include "Common/RawRepresentable.h"

namespace otv {

/// The display states of a head-to-head poll.
enum class OTVOverlayDataHotspotPollState { collapsed, expanded, result };

/// Raw values "collapsed", "expanded", "result".
constexpr std::array<EnumCase<OTVOverlayDataHotspotPollState>, 3> enumCases(OTVOverlayDataHotspotPollState) {
  return {{
      {OTVOverlayDataHotspotPollState::collapsed, "collapsed", "collapsed"},
      {OTVOverlayDataHotspotPollState::expanded, "expanded", "expanded"},
      {OTVOverlayDataHotspotPollState::result, "result", "result"},
  }};
}

/// Every state in declaration order.
inline const std::array<OTVOverlayDataHotspotPollState, 3>& OTVOverlayDataHotspotPollStateAllStates() {
  static constexpr auto kAll = allCases<OTVOverlayDataHotspotPollState>();
  return kAll;
}

}  // namespace otv
