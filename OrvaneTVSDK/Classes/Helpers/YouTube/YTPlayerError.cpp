#include "Helpers/YouTube/YTPlayerError.h"

#include "Platform/Foundation/RawValue.h"

namespace otv {

namespace {
constexpr platform::foundation::EnumCase<YTPlayerError> kCases[] = {
    {YTPlayerError::invalidParam, "2", "invalidParam"},
    {YTPlayerError::html5, "5", "html5"},
    {YTPlayerError::videoNotFound, "100", "videoNotFound"},
    {YTPlayerError::notEmbeddable, "101", "notEmbeddable"},
    {YTPlayerError::cannotFindVideo, "105", "cannotFindVideo"},
    {YTPlayerError::sameAsNotEmbeddable, "150", "sameAsNotEmbeddable"},
    {YTPlayerError::unknown, "unknown", "unknown"},
};
}  // namespace

std::string_view rawValue(YTPlayerError value) { return platform::foundation::rawValueOfCase(kCases, value); }
std::optional<YTPlayerError> fromRawValue(std::string_view text, std::type_identity<YTPlayerError>) {
  return platform::foundation::caseWithRawValue(kCases, text);
}
std::string_view caseName(YTPlayerError value) { return platform::foundation::nameOfCase(kCases, value); }

const std::array<YTPlayerError, 6>& YTPlayerErrorAllValues() {
  static constexpr std::array<YTPlayerError, 6> kAll = {
      YTPlayerError::invalidParam,  YTPlayerError::html5,           YTPlayerError::videoNotFound,
      YTPlayerError::notEmbeddable, YTPlayerError::cannotFindVideo, YTPlayerError::sameAsNotEmbeddable};
  return kAll;
}

YTPlayerError YTPlayerErrorGetValue(std::optional<std::string_view> text) {
  if (!text) return YTPlayerError::unknown;
  for (YTPlayerError value : YTPlayerErrorAllValues()) {
    if (rawValue(value) == *text) return value;
  }
  return YTPlayerError::unknown;
}

}  // namespace otv
