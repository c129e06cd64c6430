// The path of a push found in a message's text fed in pieces against the text read whole: the
// input's first byte says where the text is cut, the rest is the text. Whatever the input, when the
// whole reading finds a push whose path is a string (of a length the scanner keeps), the scanner
// finds that path, wherever the pieces were cut; it never reads past the end of the outermost object.
#include <string>

#include "FuzzSupport.h"
#include "Platform/Database/PushPathScanner.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonDepth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using platform::database::PushPathScanner;
  if (size == 0) return 0;
  const std::size_t step = std::size_t{data[0]} + 1;
  const std::string_view text = otvfuzz::text(data + 1, size - 1);
  PushPathScanner scanner;
  for (std::size_t at = 0; at < text.size(); at += step) scanner.feed(text.substr(at, step));
  // Deeper text is not read whole here: its values are copied and freed recursively.
  if (platform::foundation::jsonBoundsProblem(text) != platform::foundation::JsonBoundsProblem::none) return 0;
  const platform::foundation::Json whole = platform::foundation::Json::parse(text, nullptr, false);
  if (!whole.is_object()) return 0;
  otvfuzz::require(scanner.isComplete());
  const platform::foundation::Json* path = &whole;
  for (const char* key : {"d", "b", "p"}) {
    path = path && path->is_object() && path->contains(key) ? &(*path)[key] : nullptr;
  }
  // A path written with an escape for each byte takes up to six times its length.
  if (path && path->is_string() && 6 * path->get_ref<const std::string&>().size() <= PushPathScanner::kMaxPathBytes) {
    otvfuzz::require(scanner.path() == path->get<std::string>());
  }
  return 0;
}
