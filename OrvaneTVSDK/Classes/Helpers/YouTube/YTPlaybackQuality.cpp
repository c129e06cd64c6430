#include "Helpers/YouTube/YTPlaybackQuality.h"

#include "Platform/Foundation/RawValue.h"

namespace otv {

namespace {
constexpr platform::foundation::EnumCase<YTPlaybackQuality> kCases[] = {
    {YTPlaybackQuality::small, "small", "small"},       {YTPlaybackQuality::medium, "medium", "medium"},
    {YTPlaybackQuality::large, "large", "large"},       {YTPlaybackQuality::hd720, "hd720", "hd720"},
    {YTPlaybackQuality::hd1080, "hd1080", "hd1080"},    {YTPlaybackQuality::highRes, "highres", "highRes"},
    {YTPlaybackQuality::auto_, "auto", "auto"},         {YTPlaybackQuality::def, "default", "def"},
    {YTPlaybackQuality::unknown, "unknown", "unknown"},
};
}  // namespace

std::string_view rawValue(YTPlaybackQuality value) { return platform::foundation::rawValueOfCase(kCases, value); }
std::optional<YTPlaybackQuality> fromRawValue(std::string_view text, std::type_identity<YTPlaybackQuality>) {
  return platform::foundation::caseWithRawValue(kCases, text);
}
std::string_view caseName(YTPlaybackQuality value) { return platform::foundation::nameOfCase(kCases, value); }

const std::array<YTPlaybackQuality, 9>& YTPlaybackQualityAllValues() {
  static constexpr std::array<YTPlaybackQuality, 9> kAll = {
      YTPlaybackQuality::small, YTPlaybackQuality::medium, YTPlaybackQuality::large,
      YTPlaybackQuality::hd720, YTPlaybackQuality::hd1080, YTPlaybackQuality::highRes,
      YTPlaybackQuality::auto_, YTPlaybackQuality::def,    YTPlaybackQuality::unknown};
  return kAll;
}

YTPlaybackQuality YTPlaybackQualityGetValue(std::optional<std::string_view> text) {
  if (!text) return YTPlaybackQuality::unknown;
  for (YTPlaybackQuality value : YTPlaybackQualityAllValues()) {
    if (rawValue(value) == *text) return value;
  }
  return YTPlaybackQuality::unknown;
}

}  // namespace otv
