#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Platform/UI/AttributedText.h"
#include "Platform/UI/BaselineAdjustment.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/LineBreakMode.h"
#include "Platform/UI/TextAlignment.h"
#include "Platform/UI/TextMeasurer.h"
#include "Platform/UI/View.h"

namespace platform::ui {

/// What of a label's text is drawn, where and how large (see Label::textLayout).
struct LabelTextLayout {
  AttributedText text;  ///< the label's text, cut to what it can show (see TextLimit.h)
  Font font;            ///< the label's font at the size drawn (shrunk when fitting)
  Rect textRect;        ///< bounds coordinates: x 0, the bounds' width; y and height of the lines shown
  double wrapWidth;     ///< where lines wrap; TextMeasurer::kUnbounded for a single-line label
  int64_t maxLines;     ///< lines shown at most (the rest is cut by the line-break mode)
  friend bool operator==(const LabelTextLayout&, const LabelTextLayout&) = default;
};

/// Plain text (never markup) in one font and colour. Takes no touches by default.
///
/// `text` and `attributedText` are two views of one content: setting either replaces it (plain
/// text gives one run without underline); setting the font or colour afterwards keeps the runs.
class Label : public View {
 public:
  explicit Label(const Rect& frame = Rect());

  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text);
  const std::optional<AttributedText>& attributedText() const { return attributedText_; }
  void setAttributedText(std::optional<AttributedText> text);

  /// The font; none given (or none set) is the default label font, system 17.
  const Font& font() const { return font_; }
  void setFont(std::optional<Font> font);
  /// The text colour, solid or pattern; none given is black.
  const Color& textColor() const { return textColor_; }
  void setTextColor(std::optional<Color> color);

  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
  /// Lines at most; 0 for no limit. Default 1.
  int64_t numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int64_t lines) { numberOfLines_ = lines; }
  /// Default: truncate the tail.
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode) { lineBreakMode_ = mode; }

  /// The text's drop shadow (the view's own shadow is View::shadowColor). None: no text shadow.
  /// The offset defaults to (0, -1).
  const std::optional<Color>& textShadowColor() const { return shadowColor_; }
  void setTextShadowColor(std::optional<Color> color) { shadowColor_ = std::move(color); }
  Size textShadowOffset() const { return shadowOffset_; }
  void setTextShadowOffset(Size offset) { shadowOffset_ = offset; }

  /// When on, a text that does not fit the bounds is drawn with a smaller font, down to
  /// `minimumScaleFactor` x the font's size (0, the default, allows no shrinking).
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFontSize_ = adjusts; }
  double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double factor) { minimumScaleFactor_ = factor; }
  BaselineAdjustment baselineAdjustment() const { return baselineAdjustment_; }
  void setBaselineAdjustment(BaselineAdjustment adjustment) { baselineAdjustment_ = adjustment; }

  /// The largest size, between `font`'s size x `minimumScaleFactor` and `font`'s size, at which
  /// `text` fits `room`: one line no wider than the room when `numberOfLines` is 1; otherwise
  /// wrapped at the room's width with no word broken, no taller than the room, and within
  /// `numberOfLines` lines when that is not 0. The smallest size when none fits; the font's size
  /// when the text fits as it is or the factor is not below 1 (or not above 0).
  ///
  /// A text that exceeds what the room shows at a size (shownCharacterLimit) does not fit at it
  /// and is not measured there, so nothing longer than the limit at the smallest size is ever
  /// measured. Fitting measures at most 52 texts: for several lines, the text and its words one
  /// to a line at each of at most 26 sizes; for one line, the text at each of at most 27 sizes
  /// and once more at the full size.
  static double fittedFontSize(std::string_view text, const Font& font, Size room, int64_t numberOfLines,
                               double minimumScaleFactor, const TextMeasurer& measurer);

  /// The font at the smallest size the label draws: `font` at `minimumScaleFactor` of its size
  /// when shrinking is on (with a factor above 0 and below 1), else `font`.
  Font smallestFont() const;
  /// The most characters the label lays out in its current bounds: what it shows at its smallest
  /// size (shownCharacterLimit), lines measured with `measurer`.
  std::size_t textLimit(const TextMeasurer& measurer = TextMeasurer::shared()) const;

  /// What the label draws in the current bounds, measured with `measurer`: the text cut to
  /// `textLimit` (cutToLimit, by the line-break mode) before anything is measured; a text that
  /// had to be cut in the smallest font, unmeasured, any other in the fitted font when shrinking
  /// is on; lines limited by `numberOfLines` and by the bounds' height (at least one); the block
  /// centred vertically (a shrunk single line placed by `baselineAdjustment`).
  LabelTextLayout textLayout(const TextMeasurer& measurer = TextMeasurer::shared()) const;

 private:
  void textSizeChanged();

  std::optional<std::string> text_;
  std::optional<AttributedText> attributedText_;
  Font font_ = Font::defaultLabelFont();
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::left;
  int64_t numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::byTruncatingTail;
  std::optional<Color> shadowColor_;
  Size shadowOffset_{0, -1};
  bool adjustsFontSize_ = false;
  double minimumScaleFactor_ = 0;
  BaselineAdjustment baselineAdjustment_ = BaselineAdjustment::alignBaselines;
};

}  // namespace platform::ui
