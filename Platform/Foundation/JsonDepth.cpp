#include "Platform/Foundation/JsonDepth.h"

namespace platform::foundation {

JsonBoundsProblem jsonBoundsProblem(std::string_view text, std::size_t maxValues) {
  JsonBoundsCount count;
  return jsonBoundsProblem(text, count, maxValues);
}

JsonBoundsProblem jsonBoundsProblem(std::string_view part, JsonBoundsCount& count, std::size_t maxValues) {
  // Counted in locals: the text's bytes may alias `count`, which would be read again per byte.
  int depth = count.depth;
  std::size_t values = count.values;
  JsonBoundsProblem problem = JsonBoundsProblem::none;
  bool inString = false;
  for (std::size_t i = 0; i < part.size() && problem == JsonBoundsProblem::none; ++i) {
    const char c = part[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) problem = JsonBoundsProblem::tooDeep;
      else if (++values > maxValues) problem = JsonBoundsProblem::tooManyValues;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',') {
      if (++values > maxValues) problem = JsonBoundsProblem::tooManyValues;
    }
  }
  count = {depth, values};
  return problem;
}

}  // namespace platform::foundation
