// A long message read a slice at a time against the same text read whole: the input stands inside
// an array that, with a long text after it, is longer than a slice, inside a push's data (so the
// message is read in slices and the input's members are read as members of an opened value), and
// the message around it is closed after the input. Whatever the input, both readings give the
// same message, or both refuse it (the sliced reading may refuse for nesting or values what the
// whole reading, which does not bound them, takes); no slice hangs.
#include <string>

#include "FuzzSupport.h"
#include "Platform/Database/SlicedMessage.h"
#include "Platform/Database/Transport.h"
#include "Platform/Foundation/JsonDepth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using platform::database::SlicedMessage;
  using platform::foundation::JsonBoundsProblem;
  std::string text = R"({"t":"d","d":{"r":0,"a":"d","b":{"p":"a/b","d":{"long":[)";
  text += otvfuzz::text(data, size);
  text += ",\"" + std::string(SlicedMessage::kMinBytes, 'x') + "\"]}}}}";
  const JsonBoundsProblem bounds =
      platform::foundation::jsonBoundsProblem(text, platform::database::Transport::kMaxMessageValues);
  // Deeper text is not read whole here: its values are copied and freed recursively.
  const platform::foundation::Json whole = bounds == JsonBoundsProblem::tooDeep ? platform::foundation::Json() : platform::foundation::Json::parse(text, nullptr, false);

  std::string taken = text;
  auto sliced = SlicedMessage::start(taken);
  otvfuzz::require(sliced.has_value());
  // Each slice reads at least one member or ends: no more slices than bytes.
  auto progress = SlicedMessage::Progress::more;
  for (std::size_t slices = 0; progress == SlicedMessage::Progress::more; ++slices) {
    otvfuzz::require(slices <= text.size());
    progress = sliced->readSlice();
  }
  switch (progress) {
    case SlicedMessage::Progress::tooDeep:
    case SlicedMessage::Progress::tooManyValues:
      otvfuzz::require(bounds != JsonBoundsProblem::none);
      break;
    case SlicedMessage::Progress::unreadable:
      otvfuzz::require(bounds != JsonBoundsProblem::none || !whole.is_object());
      break;
    case SlicedMessage::Progress::done:
      otvfuzz::require(bounds == JsonBoundsProblem::none);
      otvfuzz::require(sliced->take() == whole);
      break;
    case SlicedMessage::Progress::more:
      break;
  }
  return 0;
}
