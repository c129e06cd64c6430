#include "Helpers/YouTube/YTPlayerState.h"

#include "Platform/Foundation/RawValue.h"

namespace otv {

namespace {
constexpr platform::foundation::EnumCase<YTPlayerState> kCases[] = {
    {YTPlayerState::unstarted, "-1", "unstarted"},  {YTPlayerState::ended, "0", "ended"},
    {YTPlayerState::playing, "1", "playing"},       {YTPlayerState::paused, "2", "paused"},
    {YTPlayerState::buffering, "3", "buffering"},   {YTPlayerState::cued, "5", "cued"},
    {YTPlayerState::unknown, "unknown", "unknown"},
};
}  // namespace

std::string_view rawValue(YTPlayerState value) { return platform::foundation::rawValueOfCase(kCases, value); }
std::optional<YTPlayerState> fromRawValue(std::string_view text, std::type_identity<YTPlayerState>) {
  return platform::foundation::caseWithRawValue(kCases, text);
}
std::string_view caseName(YTPlayerState value) { return platform::foundation::nameOfCase(kCases, value); }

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
