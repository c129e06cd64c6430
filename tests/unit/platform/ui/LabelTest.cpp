#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/Image.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/PangoTextMeasurer.h"
#include "Platform/UI/TextLimit.h"
#include "Testing/UI/FixedAdvanceTextMeasurer.h"
#include "Testing/UI/RecordingTextMeasurer.h"
#include "unit/platform/ui/GeometryPrinters.h"

namespace otvtest {

using namespace platform;
using namespace platform::ui;

namespace {

// Every character is 0.5 x the size wide, every line 1.2 x the size tall.
const FixedAdvanceTextMeasurer kMeasurer(0.5, 1.2);

struct FitCase {
  const char* name;
  const char* text;
  double size;
  Size room;
  int64_t lines;
  double factor;
  double expected;
};

const FitCase kFitCases[] = {
    {"fits as it is", "HELLO", 20, {100, 30}, 1, 0.25, 20},
    {"one line shrinks to the width", "HELLO", 20, {25, 30}, 1, 0.25, 10},
    {"never below the minimum", "HELLO", 20, {25, 30}, 1, 0.8, 16},
    {"factor 0 never shrinks", "HELLO", 20, {25, 30}, 1, 0, 20},
    {"factor 1 never shrinks", "HELLO", 20, {25, 30}, 1, 1, 20},
    {"empty text keeps the size", "", 20, {1, 1}, 1, 0.1, 20},
    {"a single line ignores the height", "HELLO", 20, {100, 1}, 1, 0.1, 20},
    {"unlimited lines never break a word", "ABCDEFGH", 20, {20, 1000}, 0, 0.1, 5},
    {"unlimited lines fit the height", "AB CD", 20, {25, 24}, 0, 0.1, 10},
    {"unlimited lines that fit keep the size", "AA BB CC", 20, {20, 1000}, 0, 0.1, 20},
    {"a line limit shrinks until the text fits in it", "AA BB CC", 20, {20, 1000}, 2, 0.1, 8},
    {"a room of no size gives the minimum", "HELLO", 20, {0, 0}, 0, 0.5, 10},
};

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Fitting measures at most 52 texts (see Label::fittedFontSize); a text layout measures once more.
constexpr std::size_t kMostLayoutMeasurements = 2 * 26 + 1;

}  // namespace

TEST(LabelFitting, FittedFontSize) {
  for (const auto& c : kFitCases) {
    SCOPED_TRACE(c.name);
    const double size = Label::fittedFontSize(c.text, Font::systemFont(c.size), c.room, c.lines, c.factor, kMeasurer);
    EXPECT_NEAR(size, c.expected, 1e-3);
  }
}

TEST(LabelFitting, TextLayoutPlacesShrunkLinesByBaselineAdjustment) {
  struct Case {
    BaselineAdjustment adjustment;
    double y;
  };
  // Full-size line: 24 tall, top at 8 in a 40-tall label; the shrunk line is 12 tall.
  const Case cases[] = {
      {BaselineAdjustment::alignCenters, 14},
      {BaselineAdjustment::alignBaselines, 20},
      {BaselineAdjustment::none, 8},
  };
  for (const auto& c : cases) {
    auto label = std::make_shared<Label>(Rect(50, 50, 25, 40));
    label->setText("HELLO");
    label->setFont(Font::systemFont(20));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.25);
    label->setBaselineAdjustment(c.adjustment);
    const LabelTextLayout layout = label->textLayout(kMeasurer);
    EXPECT_NEAR(layout.font.pointSize(), 10, 1e-3);
    EXPECT_NEAR(layout.textRect.minY(), c.y, 1e-3);
    EXPECT_NEAR(layout.textRect.height(), 12, 1e-3);
    EXPECT_EQ(layout.textRect.width(), 25);
    EXPECT_EQ(layout.maxLines, 1);
  }
}

TEST(LabelFitting, TextLayoutLimitsLinesAndCentresTheBlock) {
  struct Case {
    const char* name;
    Rect frame;
    int64_t numberOfLines;
    double y;
    double height;
    int64_t maxLines;
  };
  // "AA BB CC" at 20 points wraps into three lines of 24 at a width of 20.
  const Case cases[] = {
      {"all lines in a tall label", Rect(0, 0, 20, 100), 0, 14, 72, 4},
      {"a line limit", Rect(0, 0, 20, 100), 2, 26, 48, 2},
      {"only the lines that fit the height", Rect(0, 0, 20, 30), 0, 3, 24, 1},
      {"at least one line in a flat label", Rect(0, 0, 20, 0), 0, -12, 24, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto label = std::make_shared<Label>(c.frame);
    label->setText("AA BB CC");
    label->setFont(Font::systemFont(20));
    label->setNumberOfLines(c.numberOfLines);
    const LabelTextLayout layout = label->textLayout(kMeasurer);
    EXPECT_EQ(layout.font, Font::systemFont(20));
    EXPECT_EQ(layout.wrapWidth, 20);
    EXPECT_NEAR(layout.textRect.minY(), c.y, 1e-9);
    EXPECT_NEAR(layout.textRect.height(), c.height, 1e-9);
    EXPECT_EQ(layout.maxLines, c.maxLines);
  }

  auto single = std::make_shared<Label>(Rect(0, 0, 10, 40));
  single->setText("A LONG LINE");
  single->setFont(Font::systemFont(20));
  EXPECT_EQ(single->textLayout(kMeasurer).wrapWidth, TextMeasurer::kUnbounded);
  EXPECT_NEAR(single->textLayout(kMeasurer).textRect.minY(), 8, 1e-9);
}

TEST(Label, DefaultsAndOptionalSettersFallBack) {
  auto label = std::make_shared<Label>();
  EXPECT_FALSE(label->isUserInteractionEnabled());
  EXPECT_EQ(label->font(), Font::systemFont(17));
  EXPECT_EQ(label->textColor(), Color::black());
  EXPECT_EQ(label->numberOfLines(), 1);
  EXPECT_EQ(label->textShadowColor(), std::nullopt);

  label->setFont(Font("Roboto-Regular", 9));
  label->setFont(std::nullopt);
  EXPECT_EQ(label->font(), Font::systemFont(17));

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
  const Color pattern = Color::pattern(Image(surface));
  cairo_surface_destroy(surface);
  label->setTextColor(pattern);
  EXPECT_EQ(label->textColor(), pattern);
  label->setTextColor(std::nullopt);
  EXPECT_EQ(label->textColor(), Color::black());
}

TEST(Label, TextAndAttributedTextAreOneContent) {
  auto label = std::make_shared<Label>();
  const AttributedText styled{{{"Read the ", UnderlineStyle::none}, {"terms", UnderlineStyle::single}}};
  label->setAttributedText(styled);
  EXPECT_EQ(label->text(), "Read the terms");

  // Font and colour set afterwards keep the runs.
  label->setFont(Font::systemFont(12));
  label->setTextColor(Color::white());
  EXPECT_EQ(label->attributedText(), styled);

  label->setText("<b>plain</b>");
  EXPECT_EQ(label->attributedText(), (AttributedText{{{"<b>plain</b>", UnderlineStyle::none}}}));

  label->setText(std::nullopt);
  EXPECT_EQ(label->attributedText(), std::nullopt);
  label->setAttributedText(styled);
  label->setAttributedText(std::nullopt);
  EXPECT_EQ(label->text(), std::nullopt);
}

TEST(LabelFitting, ALabelSizedToItsMeasuredTextShowsAllOfIt) {
  // A label given exactly the size its text measures at a wrap width shows every line, wrapped
  // the same way, in the block the measurement gave.
  const PangoTextMeasurer measurer;
  struct Case {
    const char* text;
    Font font;
    double wrapWidth;
    bool wraps;
  };
  const Case cases[] = {
      {"Stream offline", Font::boldSystemFont(15), 448, false},
      {"This channel is not broadcasting right now, please come back later", Font::boldSystemFont(15), 140, true},
      {"Wrapped at a narrow width into many short lines of text", Font::systemFont(17), 60, true},
      {"Mot\u00e9 l\u00e9g\u00e8rement plus long que la largeur", Font::boldSystemFont(15), 90, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Size size = measurer.measure(c.text, c.font, c.wrapWidth);
    EXPECT_EQ(measurer.measure(c.text, c.font, size.width), size) << "the widest line wraps nothing new";
    auto label = std::make_shared<Label>(Rect(10, 10, size.width, size.height));
    label->setText(c.text);
    label->setFont(c.font);
    label->setNumberOfLines(0);
    const LabelTextLayout layout = label->textLayout(measurer);
    const auto lines = std::llround(size.height / measurer.lineHeight(c.font));
    EXPECT_EQ(lines > 1, c.wraps);
    EXPECT_GE(layout.maxLines, lines);
    EXPECT_NEAR(layout.textRect.minY(), 0, 1e-9);
    EXPECT_NEAR(layout.textRect.height(), size.height, 1e-9);
  }
}

TEST(LabelFitting, TextsPastWhatTheRoomShowsAreNotMeasuredAtThatSize) {
  const RecordingTextMeasurer recording(kMeasurer);
  // 100 x 24 at 10 points (lines of 12) shows 2 lines of 40 + 2 characters: 84.
  const std::string fits = repeated("ab ", 28);           // 84 characters
  const std::string tooLong = repeated("ab ", 28) + "a";  // 85
  EXPECT_LT(Label::fittedFontSize(fits, Font::systemFont(20), {100, 24}, 0, 0.5, recording), 20);
  EXPECT_GT(recording.measurements(), 0u);

  const RecordingTextMeasurer untouched(kMeasurer);
  EXPECT_EQ(Label::fittedFontSize(tooLong, Font::systemFont(20), {100, 24}, 0, 0.5, untouched), 10);
  EXPECT_EQ(untouched.measurements(), 0u);
}

TEST(LabelFitting, ACutTextFillsTheLabelAtItsSmallestSize) {
  // 100 x 24 at 10 points shows 84 characters (see above); 20 points is the full size.
  const std::string text = repeated("abcdefghij", 20);
  struct Case {
    LineBreakMode mode;
    std::string kept;
  };
  const Case cases[] = {
      {LineBreakMode::byTruncatingTail, text.substr(0, 84)},
      {LineBreakMode::byClipping, text.substr(0, 84)},
      {LineBreakMode::byTruncatingHead, text.substr(text.size() - 84)},
      {LineBreakMode::byTruncatingMiddle, text.substr(0, 42) + text.substr(text.size() - 42)},
  };
  for (const auto& c : cases) {
    auto label = std::make_shared<Label>(Rect(0, 0, 100, 24));
    label->setAttributedText(
        AttributedText{{{text.substr(0, 100), UnderlineStyle::none}, {text.substr(100), UnderlineStyle::single}}});
    label->setFont(Font::systemFont(20));
    label->setNumberOfLines(0);
    label->setLineBreakMode(c.mode);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.5);
    const RecordingTextMeasurer recording(kMeasurer);
    const LabelTextLayout layout = label->textLayout(recording);
    EXPECT_EQ(layout.text.string(), c.kept);
    EXPECT_EQ(layout.font, Font::systemFont(10));
    EXPECT_EQ(layout.maxLines, 2);
    EXPECT_NEAR(layout.textRect.height(), 24, 1e-9);
    EXPECT_EQ(recording.measurements(), 0u) << "a cut text is not measured";
  }
}

TEST(LabelFitting, AMegabyteTextLaysOutNoMoreThanTheLabelShows) {
  // The real measurer, refusing anything past what each label shows at its smallest size.
  const PangoTextMeasurer pango;
  const std::string word = repeated("Supercalifragilistic", 1 << 16);  // 1.25 MiB, no blank
  const std::string words = repeated("vote ", 100000);
  struct Case {
    const char* name;
    Rect frame;
    double size;
    int64_t lines;
    double factor;
  };
  const Case cases[] = {
      {"a poll title", Rect(0, 0, 320, 41.65), 60, 0, 0.05},
      {"an option title", Rect(0, 0, 148, 22.275), 60, 0, 0.01},
      {"one line", Rect(0, 0, 200, 30), 30, 1, 0.5},
      {"two lines without shrinking", Rect(0, 0, 200, 60), 17, 2, 0},
  };
  for (const auto& c : cases) {
    for (const std::string* text : {&word, &words}) {
      for (LineBreakMode mode : {LineBreakMode::byTruncatingTail, LineBreakMode::byTruncatingHead,
                                 LineBreakMode::byTruncatingMiddle, LineBreakMode::byWordWrapping}) {
        SCOPED_TRACE(std::string(c.name) + (text == &word ? ", one word" : ", short words") + ", mode " +
                     std::to_string(int(mode)));
        auto label = std::make_shared<Label>(c.frame);
        label->setText(*text);
        label->setFont(Font::systemFont(c.size));
        label->setNumberOfLines(c.lines);
        label->setLineBreakMode(mode);
        label->setAdjustsFontSizeToFitWidth(c.factor > 0);
        label->setMinimumScaleFactor(c.factor);
        const Font smallest = Font::systemFont(c.factor > 0 ? c.size * c.factor : c.size);
        EXPECT_EQ(label->smallestFont(), smallest);
        const std::size_t limit = label->textLimit(pango);
        EXPECT_EQ(limit, shownCharacterLimit(c.frame.size, smallest.pointSize(),
                                             c.lines == 1 ? 0 : pango.lineHeight(smallest), c.lines));
        const RecordingTextMeasurer recording(pango, limit);
        const LabelTextLayout layout = label->textLayout(recording);
        EXPECT_EQ(recording.refused(), 0u);
        EXPECT_LE(recording.measurements(), kMostLayoutMeasurements);
        EXPECT_FALSE(exceedsLimit(layout.text.string(), limit));
        EXPECT_EQ(layout.font, smallest);
      }
    }
  }
}

TEST(LabelFitting, WordsOneToALineMeasureAsTheWidestWord) {
  // Fitting checks that no word is wider than the label with one measurement of the words one to
  // a line; Pango measures each line as it measures that word alone.
  const PangoTextMeasurer pango;
  const std::vector<std::vector<std::string>> texts = {
      {"Who", "wins", "tonight?"},
      {"AVAVA", "To", "Wolf", "\u00c9t\u00e9", "fi", "ffl", "Ta"},
      {"\u05e9\u05dc\u05d5\u05dd", "\u0645\u0631\u062d\u0628\u0627", "\u4f60\u597d\u4e16\u754c", "e\u0301te\u0301"},
      {"\U0001F600\U0001F44D", "x"},
  };
  for (double size : {60.0, 13.7, 3.0, 0.6}) {
    for (const auto& words : texts) {
      std::string lines;
      double widest = 0;
      for (const auto& word : words) {
        lines += (lines.empty() ? "" : "\n") + word;
        widest = std::max(widest, pango.measure(word, Font::systemFont(size), TextMeasurer::kUnbounded).width);
      }
      EXPECT_EQ(pango.measure(lines, Font::systemFont(size), TextMeasurer::kUnbounded).width, widest)
          << lines << " at " << size;
    }
  }
}

}  // namespace otvtest
