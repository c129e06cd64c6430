// Label texts of any length and bytes, fitted to labels of any shape: the size stays between the
// smallest and the full one, and nothing past what the label shows is measured or laid out.
//
// Input: eight bytes of label and measurer settings, then the text, repeated up to 1 MiB by the
// eighth byte. The fixed-advance measurer (its advance from the input) keeps each run fast.
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextLimit.h"
#include "Testing/UI/FixedAdvanceTextMeasurer.h"
#include "Testing/UI/RecordingTextMeasurer.h"

namespace {

using namespace platform::ui;

constexpr std::size_t kLargestText = std::size_t(1) << 20;
// Fitting measures at most 52 texts (see Label::fittedFontSize); a layout measures once more.
constexpr std::size_t kMostMeasurements = 2 * 26 + 1;
constexpr LineBreakMode kModes[] = {LineBreakMode::byWordWrapping,   LineBreakMode::byCharWrapping,
                                    LineBreakMode::byClipping,       LineBreakMode::byTruncatingHead,
                                    LineBreakMode::byTruncatingTail, LineBreakMode::byTruncatingMiddle};

std::string textFrom(std::string_view piece, unsigned repeat) {
  std::string text(piece);
  if (piece.empty() || repeat == 0) return text;
  const std::size_t size = std::min(kLargestText, piece.size() * repeat * 256);
  while (text.size() < size) text.append(piece.substr(0, size - text.size()));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  otvfuzz::silenceConsole();
  if (size < 8) return 0;
  const Size room{data[0] * 3 + data[1] / 64.0, data[2] * 2.0};
  const double fullSize = 0.5 + data[3];
  const double factor = data[4] / 255.0;
  const int64_t numberOfLines = data[5] % 4;
  const LineBreakMode mode = kModes[data[6] % 6];
  const std::string text = textFrom(otvfuzz::text(data + 8, size - 8), data[7]);
  const FixedAdvanceTextMeasurer measurer(0.1 + (data[6] / 6) * 0.05, 1.2);

  auto label = std::make_shared<Label>(Rect(0, 0, room.width, room.height));
  label->setText(text);
  label->setFont(Font::systemFont(fullSize));
  label->setNumberOfLines(numberOfLines);
  label->setLineBreakMode(mode);
  label->setAdjustsFontSizeToFitWidth(factor > 0);
  label->setMinimumScaleFactor(factor);
  const std::size_t limit = label->textLimit(measurer);
  otvfuzz::require(limit <= kMaxShownCharacters);

  const RecordingTextMeasurer recording(measurer, limit);
  const LabelTextLayout layout = label->textLayout(recording);
  const double smallest = label->smallestFont().pointSize();
  otvfuzz::require(layout.font.pointSize() >= smallest && layout.font.pointSize() <= fullSize);
  otvfuzz::require(recording.refused() == 0 && recording.measurements() <= kMostMeasurements);
  // What is laid out is within the limit, and is the text's head, tail or both ends.
  const std::string shown = layout.text.string();
  otvfuzz::require(!exceedsLimit(shown, limit));
  const TextCut cut = cutToLimit(text, limit, mode);
  otvfuzz::require(shown == text.substr(0, cut.headEnd) + text.substr(cut.tailStart));

  // Fitting the whole text directly keeps to the same bounds.
  const RecordingTextMeasurer direct(measurer, limit);
  const double fitted = Label::fittedFontSize(text, Font::systemFont(fullSize), room, numberOfLines, factor, direct);
  otvfuzz::require(fitted == fullSize || (fitted >= fullSize * factor && fitted <= fullSize));
  otvfuzz::require(direct.refused() == 0 && direct.measurements() <= kMostMeasurements);
  return 0;
}
