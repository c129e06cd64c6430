#include "Platform/Foundation/JsonDepth.h"

namespace platform::foundation {

JsonBoundsProblem jsonBoundsProblem(std::string_view text) {
  int depth = 0;
  std::size_t separators = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return JsonBoundsProblem::tooDeep;
      if (++separators > kMaxJsonValues) return JsonBoundsProblem::tooManyValues;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',') {
      if (++separators > kMaxJsonValues) return JsonBoundsProblem::tooManyValues;
    }
  }
  return JsonBoundsProblem::none;
}

}  // namespace platform::foundation
