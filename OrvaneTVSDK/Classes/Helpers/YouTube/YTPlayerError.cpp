#include "Helpers/YouTube/YTPlayerError.h"

namespace otv {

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
