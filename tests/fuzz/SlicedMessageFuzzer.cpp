// A long message read a slice at a time against the same text read whole, the input standing in
// three places: inside an array that, with a long text after it, is longer than a slice, inside a
// push's data (so the message is read in slices and the input's members are read as members of an
// opened value), the message around it closed after the input; and inside a text, then a key,
// longer than a slice, so that the slices' cuts fall inside the input (where depends on the input's
// length and its first byte). Whatever the input, both readings give the same message, or both
// refuse it (the sliced reading may refuse for nesting or values what the whole reading, which
// does not bound them, takes); no slice hangs.
#include <string>

#include "FuzzSupport.h"
#include "Platform/Database/SlicedMessage.h"
#include "Platform/Database/Transport.h"
#include "Platform/Foundation/JsonDepth.h"

namespace {

using platform::database::SlicedMessage;

void readBothWays(const std::string& text) {
  using platform::foundation::JsonBoundsProblem;
  const JsonBoundsProblem bounds =
      platform::foundation::jsonBoundsProblem(text, platform::database::Transport::kMaxMessageValues);
  // Deeper text is not read whole here: its values are copied and freed recursively.
  const platform::foundation::Json whole = bounds == JsonBoundsProblem::tooDeep
                                               ? platform::foundation::Json()
                                               : platform::foundation::Json::parse(text, nullptr, false);

  std::string taken = text;
  auto sliced = SlicedMessage::start(taken);
  otvfuzz::require(sliced.has_value());
  // Each slice reads at least one byte or ends: no more slices than bytes.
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
    case SlicedMessage::Progress::numberTooLong:
      // Refused where the whole reading may take it: only a number longer than the bound.
      otvfuzz::require(text.size() > SlicedMessage::kMaxNumberBytes);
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(otvfuzz::text(data, size));
  const std::string head = R"({"t":"d","d":{"r":0,"a":"d","b":{"p":"a/b","d":{"long":)";
  readBothWays(head + "[" + input + ",\"" + std::string(SlicedMessage::kMinBytes, 'x') + "\"]}}}}");
  const std::string before(SlicedMessage::kSliceBytes + (size ? data[0] : 0), 'x');
  const std::string after(SlicedMessage::kSliceBytes, 'y');
  readBothWays(head + "\"" + before + input + after + "\"}}}}");
  readBothWays(head + "{\"" + before + input + after + "\":1}}}}}");
  return 0;
}
