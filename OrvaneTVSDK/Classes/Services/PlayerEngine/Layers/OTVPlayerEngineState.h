#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace otv {

/// What the state layer shows over the video.
enum class OTVPlayerEngineState : std::int64_t {
  none = 0,              // nothing: the layer is transparent
  loadingIndicator = 1,  // the spinning indicator, centred
  loadingCover = 2,      // the cover picture at a URL, over the whole layer on black
  offlineCover = 3,      // the built-in offline picture, over the whole layer on black
  message = 4,           // a centred text
};

/// 0 to 4, in declaration order.
std::int64_t rawValue(OTVPlayerEngineState state);
/// The case with that raw value, or nothing for any integer outside 0...4.
std::optional<OTVPlayerEngineState> fromRawValue(std::int64_t raw, std::type_identity<OTVPlayerEngineState>);
/// The case's name in code ("offlineCover").
std::string_view caseName(OTVPlayerEngineState state);

}  // namespace otv
