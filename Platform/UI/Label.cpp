#include "Platform/UI/Label.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "Platform/UI/Button.h"
#include "Platform/UI/TextLimit.h"

namespace platform::ui {

namespace {

// Room for rounding: a text measured exactly as wide as its room fits.
constexpr double kTolerance = 1e-9;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// `text` measured for fitting at one size after another. Its words one to a line measure as wide
// as the widest word, so one measurement tells whether wrapping breaks a word.
class FittingText {
 public:
  FittingText(std::string_view text, Size room, int64_t numberOfLines, const TextMeasurer& measurer)
      : text_(text), count_(countCharacters(text)), room_(room), numberOfLines_(numberOfLines), measurer_(measurer) {}

  bool fits(const Font& font) {
    // Past what the room shows at this size the text cannot fit: not measured.
    const double lineHeight = numberOfLines_ == 1 ? 0 : measurer_.lineHeight(font);
    if (count_.exceeds(shownCharacterLimit(room_, font.pointSize(), lineHeight, numberOfLines_))) return false;
    if (numberOfLines_ == 1) {
      return measurer_.measure(text_, font, TextMeasurer::kUnbounded).width <= room_.width + kTolerance;
    }
    const Size measured = measurer_.measure(text_, font, room_.width);
    if (!(measured.height <= room_.height + kTolerance)) return false;
    if (numberOfLines_ > 0 && lineHeight > 0 && std::llround(measured.height / lineHeight) > numberOfLines_) {
      return false;
    }
    return wordsFit(font);
  }

 private:
  // Whether every word fits on a line of the room's width (so wrapping breaks no word).
  bool wordsFit(const Font& font) {
    if (!wordLines_) {
      wordLines_.emplace(text_);
      hasWords_ = false;
      for (char& c : *wordLines_) {
        if (isBlank(c)) {
          c = '\n';
        } else {
          hasWords_ = true;
        }
      }
    }
    return !hasWords_ ||
           measurer_.measure(*wordLines_, font, TextMeasurer::kUnbounded).width <= room_.width + kTolerance;
  }

  std::string_view text_;
  TextCount count_;
  Size room_;
  int64_t numberOfLines_;
  const TextMeasurer& measurer_;
  std::optional<std::string> wordLines_;
  bool hasWords_ = false;
};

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
  FittingText fitting(text, room, numberOfLines, measurer);
  auto fits = [&](double size) { return fitting.fits(font.withSize(size)); };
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

Font Label::smallestFont() const {
  const bool shrinks = adjustsFontSize_ && minimumScaleFactor_ > 0 && minimumScaleFactor_ < 1;
  return shrinks ? font_.withSize(font_.pointSize() * minimumScaleFactor_) : font_;
}

std::size_t Label::textLimit(const TextMeasurer& measurer) const {
  const Font smallest = smallestFont();
  return shownCharacterLimit(bounds().size, smallest.pointSize(),
                             numberOfLines_ == 1 ? 0 : measurer.lineHeight(smallest), numberOfLines_);
}

LabelTextLayout Label::textLayout(const TextMeasurer& measurer) const {
  const Rect box = bounds();
  // Nothing past what the label shows at its smallest size is ever laid out.
  const std::string_view whole = text_ ? std::string_view(*text_) : std::string_view();
  const TextCut cut = cutToLimit(whole, textLimit(measurer), lineBreakMode_);
  AttributedText shown = attributedText_ ? keptText(*attributedText_, cut) : AttributedText{};
  const std::string content = shown.string();

  // A cut text fills every line the label shows even at its smallest size.
  Font font = font_;
  if (cut.isCut()) {
    font = smallestFont();
  } else if (adjustsFontSize_) {
    font = font_.withSize(fittedFontSize(content, font_, box.size, numberOfLines_, minimumScaleFactor_, measurer));
  }
  const double wrapWidth = numberOfLines_ == 1 ? TextMeasurer::kUnbounded : box.width();
  const double lineHeight = measurer.lineHeight(font);
  int64_t maxLines = linesFitting(box.height(), lineHeight);
  if (numberOfLines_ > 0) maxLines = std::min(maxLines, numberOfLines_);
  int64_t lines = maxLines;
  if (!cut.isCut()) {
    const Size measured = measurer.measure(content, font, wrapWidth);
    lines = lineHeight > 0 ? std::llround(measured.height / lineHeight) : 0;
  }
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
  return LabelTextLayout{std::move(shown), font, Rect(box.minX(), box.minY() + y, box.width(), height), wrapWidth,
                         maxLines};
}

}  // namespace platform::ui
