#pragma once

#include <array>

#include "Common/RawRepresentable.h"

namespace otv {

/// The kinds of overlay; image, banner and head-to-head poll have views.
enum class OTVOverlayType { unknown, image, banner, headToHeadPoll, twitter };

/// Raw values "unknown", "Image", "Banner", "Head-to-Head Poll", "Twitter Feed".
constexpr std::array<EnumCase<OTVOverlayType>, 5> enumCases(OTVOverlayType) {
  return {{
      {OTVOverlayType::unknown, "unknown", "unknown"},
      {OTVOverlayType::image, "Image", "image"},
      {OTVOverlayType::banner, "Banner", "banner"},
      {OTVOverlayType::headToHeadPoll, "Head-to-Head Poll", "headToHeadPoll"},
      {OTVOverlayType::twitter, "Twitter Feed", "twitter"},
  }};
}

/// The four named kinds in declaration order (`unknown` is not among them).
inline const std::array<OTVOverlayType, 4>& OTVOverlayTypeAllTypes() {
  static constexpr std::array<OTVOverlayType, 4> kAll = {OTVOverlayType::image, OTVOverlayType::banner,
                                                         OTVOverlayType::headToHeadPoll, OTVOverlayType::twitter};
  return kAll;
}

}  // namespace otv
