#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

namespace otv {

/// The kinds of overlay; image, banner and head-to-head poll have views.
enum class OTVOverlayType { unknown, image, banner, headToHeadPoll, twitter };

/// "unknown", "Image", "Banner", "Head-to-Head Poll", "Twitter Feed".
std::string_view rawValue(OTVOverlayType type);
/// The case whose raw value is exactly `text` (case-sensitive, untrimmed), or nothing.
std::optional<OTVOverlayType> fromRawValue(std::string_view text, std::type_identity<OTVOverlayType>);
std::string_view caseName(OTVOverlayType type);

/// The four named kinds in declaration order (`unknown` is not among them).
const std::array<OTVOverlayType, 4>& OTVOverlayTypeAllTypes();

}  // namespace otv
