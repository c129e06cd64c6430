// Label texts of any length and bytes, fitted to labels of any shape: the size stays between the
// smallest and the full one, and nothing past what the label shows is measured or laid out.
//
// Input: eight bytes of label and measurer settings, then the text, repeated to up to 2^15 times
// its length (never past 1 MiB) by the eighth byte. Measured by a measurer that counts bytes (fast), or for one input
// in eight by the fixed-advance one, which wraps by characters and words as Pango does; the advance comes from the
// input.
#include <algorithm>
#include <cmath>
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

// Every byte advances `advance` x the size; each line of the text wraps into as many lines as its
// width needs.
class ByteMeasurer final : public TextMeasurer {
 public:
  explicit ByteMeasurer(double advance) : advance_(advance) {}
  Size measure(std::string_view text, const Font& font, double width) const override {
    if (text.empty()) return Size{};
    double widest = 0, lines = 0;
    for (std::size_t start = 0; start <= text.size();) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      const double line = double(end - start) * advance_ * font.pointSize();
      const bool wraps = std::isfinite(width) && width > 0 && line > width;
      widest = std::max(widest, wraps ? width : line);
      lines += wraps ? std::ceil(line / width) : 1;
      start = end + 1;
    }
    return Size{widest, lines * lineHeight(font)};
  }
  double lineHeight(const Font& font) const override { return 1.2 * font.pointSize(); }

 private:
  double advance_;
};

std::string textFrom(std::string_view piece, unsigned repeat) {
  std::string text(piece);
  const std::size_t size = std::min(kLargestText, piece.size() << (repeat % 16));
  text.reserve(size);
  while (!piece.empty() && text.size() < size) text.append(text, 0, std::min(text.size(), size - text.size()));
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
  std::string built = textFrom(otvfuzz::text(data + 8, size - 8), data[7]);
  const double advance = 0.1 + (data[6] / 6) * 0.05;
  const FixedAdvanceTextMeasurer characters(advance, 1.2);
  const ByteMeasurer bytes(advance);
  const TextMeasurer& measurer = data[5] >= 224 ? static_cast<const TextMeasurer&>(characters) : bytes;

  auto label = std::make_shared<Label>(Rect(0, 0, room.width, room.height));
  label->setText(std::move(built));
  const std::string& text = *label->text();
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
