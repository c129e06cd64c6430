// A long data push read a slice at a time against the same text read whole: the input is the
// rest of the push's data object after a long first member (so the push is long enough to be read
// in slices), and the message around it is closed after the input. Whatever the input, both
// readings give the same message, or both refuse it; no slice hangs.
#include <string>

#include "FuzzSupport.h"
#include "Platform/Database/SlicedMessage.h"
#include "Platform/Foundation/JsonDepth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using platform::database::SlicedMessage;
  std::string text = R"({"t":"d","d":{"r":0,"a":"d","b":{"p":"a/b","d":{"long":")" +
                     std::string(SlicedMessage::kMinBytes, 'x') + "\",";
  text += otvfuzz::text(data, size);
  text += "}}}";
  // The client reads nothing deeper or with more values than this; it checks before slicing.
  if (platform::foundation::jsonBoundsProblem(text) != platform::foundation::JsonBoundsProblem::none) return 0;

  const nlohmann::json whole = nlohmann::json::parse(text, nullptr, false);
  std::string taken = text;
  auto sliced = SlicedMessage::start(taken);
  if (!sliced) {
    // Not read in slices: the text is left for the whole reading.
    otvfuzz::require(taken == text);
    return 0;
  }
  // Each slice reads at least one member or ends: no more slices than bytes.
  auto progress = SlicedMessage::Progress::more;
  for (std::size_t slices = 0; progress == SlicedMessage::Progress::more; ++slices) {
    otvfuzz::require(slices <= text.size());
    progress = sliced->readSlice();
  }
  if (progress == SlicedMessage::Progress::unreadable) {
    otvfuzz::require(whole.is_discarded());
    return 0;
  }
  otvfuzz::require(!whole.is_discarded());
  otvfuzz::require(sliced->take() == whole);
  return 0;
}
