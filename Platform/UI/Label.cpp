#include "Platform/UI/Label.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/UI/Button.h"

namespace platform::ui {

namespace {

// Room for rounding: a text measured exactly as wide as its room fits.
constexpr double kTolerance = 1e-9;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether every word of `text` fits on a line of `width` (so wrapping breaks no word).
bool wordsFit(std::string_view text, const Font& font, double width, const TextMeasurer& measurer) {
  std::size_t start = 0;
  while (start < text.size()) {
    while (start < text.size() && isBlank(text[start])) ++start;
    std::size_t end = start;
    while (end < text.size() && !isBlank(text[end])) ++end;
    if (end > start && measurer.measure(text.substr(start, end - start), font, TextMeasurer::kUnbounded).width >
                           width + kTolerance) {
      return false;
    }
    start = end;
  }
  return true;
}

bool textFits(std::string_view text, const Font& font, Size room, int64_t numberOfLines,
              const TextMeasurer& measurer) {
  if (numberOfLines == 1) {
    return measurer.measure(text, font, TextMeasurer::kUnbounded).width <= room.width + kTolerance;
  }
  const Size measured = measurer.measure(text, font, room.width);
  if (!(measured.height <= room.height + kTolerance)) return false;
  if (numberOfLines > 0) {
    const double lineHeight = measurer.lineHeight(font);
    if (lineHeight > 0 && std::llround(measured.height / lineHeight) > numberOfLines) return false;
  }
  return wordsFit(text, font, room.width, measurer);
}

// Lines of `lineHeight` that fit `height`: at least one.
int64_t linesFitting(double height, double lineHeight) {
  if (!(lineHeight > 0) || !(height >= lineHeight)) return 1;
  const double lines = std::floor(height / lineHeight + kTolerance);
  return lines >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int64_t(lines);
}

}  // namespace

Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(std::optional<std::string> text) {
  text_ = std::move(text);
  attributedText_.reset();
  if (text_) attributedText_ = AttributedText{{TextRun{*text_, UnderlineStyle::none}}};
  textSizeChanged();
}

void Label::setAttributedText(std::optional<AttributedText> text) {
  attributedText_ = std::move(text);
  text_.reset();
  if (attributedText_) text_ = attributedText_->string();
  textSizeChanged();
}

void Label::setFont(std::optional<Font> font) {
  font_ = font.value_or(Font::defaultLabelFont());
  textSizeChanged();
}

// A button places its title label by the text's size, so it lays out again when that changes.
void Label::textSizeChanged() {
  if (auto button = std::dynamic_pointer_cast<Button>(superview())) button->setNeedsLayout();
}

void Label::setTextColor(std::optional<Color> color) { textColor_ = color.value_or(Color::black()); }

double Label::fittedFontSize(std::string_view text, const Font& font, Size room, int64_t numberOfLines,
                             double minimumScaleFactor, const TextMeasurer& measurer) {
  const double full = font.pointSize();
  if (text.empty() || !(minimumScaleFactor > 0) || minimumScaleFactor >= 1) return full;
  auto fits = [&](double size) { return textFits(text, font.withSize(size), room, numberOfLines, measurer); };
  if (fits(full)) return full;
  const double smallest = full * minimumScaleFactor;
  if (!fits(smallest)) return smallest;

  double low = smallest;  // fits
  double high = full;     // does not
  if (numberOfLines == 1) {
    // Without hinting a line's width grows in proportion to the size: try that size first.
    const double width = measurer.measure(text, font, TextMeasurer::kUnbounded).width;
    const double proportional = width > 0 ? full * room.width / width : low;
    if (proportional > low && proportional < high) {
      if (fits(proportional)) {
        low = proportional;
      } else {
        high = proportional;
      }
    }
  }
  for (int step = 0; step < 24 && high - low > full * 1e-6; ++step) {
    const double middle = (low + high) / 2;
    if (fits(middle)) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low;
}

LabelTextLayout Label::textLayout(const TextMeasurer& measurer) const {
  const std::string content = text_.value_or(std::string());
  const Rect box = bounds();
  Font font = font_;
  if (adjustsFontSize_) {
    font = font_.withSize(
        fittedFontSize(content, font_, box.size, numberOfLines_, minimumScaleFactor_, measurer));
  }
  const double wrapWidth = numberOfLines_ == 1 ? TextMeasurer::kUnbounded : box.width();
  const double lineHeight = measurer.lineHeight(font);
  const Size measured = measurer.measure(content, font, wrapWidth);
  const int64_t lines = lineHeight > 0 ? std::llround(measured.height / lineHeight) : 0;
  int64_t maxLines = linesFitting(box.height(), lineHeight);
  if (numberOfLines_ > 0) maxLines = std::min(maxLines, numberOfLines_);
  const double height = double(std::min(lines, maxLines)) * lineHeight;

  double y = (box.height() - height) / 2;
  if (numberOfLines_ == 1 && font.pointSize() < font_.pointSize()) {
    const double fullHeight = measurer.lineHeight(font_);
    const double fullTop = (box.height() - fullHeight) / 2;
    switch (baselineAdjustment_) {
      case BaselineAdjustment::alignBaselines:
        y = fullTop + fullHeight - height;
        break;
      case BaselineAdjustment::alignCenters:
        break;
      case BaselineAdjustment::none:
        y = fullTop;
        break;
    }
  }
  return LabelTextLayout{font, Rect(box.minX(), box.minY() + y, box.width(), height), wrapWidth, maxLines};
}

}  // namespace platform::ui
