#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Render/Renderer.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/PangoTextMeasurer.h"
#include "Platform/UI/TextLimit.h"
#include "Testing/UI/RecordingTextMeasurer.h"
#include "unit/sdk/overlays/PollFixture.h"

namespace otvtest {
namespace {

using otv::OTVHeadToHeadPollOverlayView;
using platform::ui::Label;

std::string repeated(std::string_view piece, std::size_t size) {
  std::string text;
  text.reserve(size + piece.size());
  while (text.size() < size) text += piece;
  return text;
}

const std::string kOneWord = repeated("Supercalifragilistic", 1 << 20);  // 1 MiB without a blank
const std::string kShortWords = repeated("vote ", 500000);               // 100,000 words

// Fitting measures at most 52 texts (see Label::fittedFontSize); the layout measures once more.
constexpr std::size_t kMostLayoutMeasurements = 2 * 26 + 1;

// Every label of the poll that an overlay record fills, given a hostile value: each lays out no
// more than it can show, measured by the real text measurer, and the poll draws.
TEST_F(PollFixture, EveryLabelARecordFillsStaysWithinWhatItShows) {
  platform::runtime::ScopedService realMeasurer(platform::ui::TextMeasurer::service(), nullptr);
  using Getter = std::function<std::shared_ptr<Label>(const OTVHeadToHeadPollOverlayView&)>;
  const Getter title = [](const OTVHeadToHeadPollOverlayView& view) { return view.titleLabel(); };
  const Getter leftTitle = [](const OTVHeadToHeadPollOverlayView& view) { return view.option1()->titleLabel(); };
  const Getter rightTitle = [](const OTVHeadToHeadPollOverlayView& view) { return view.option2()->titleLabel(); };
  const Getter timeLimit = [](const OTVHeadToHeadPollOverlayView& view) { return view.timelimitLabel(); };
  struct Row {
    const char* name;
    std::function<void(otv::OTVOverlayDataHotspotPoll&)> fill;
    Getter label;
    std::size_t textSize;
  };
  const std::vector<Row> rows = {
      {"poll title, one word", [](auto& poll) { poll.titleText = kOneWord; }, title, kOneWord.size()},
      {"poll title, short words", [](auto& poll) { poll.titleText = kShortWords; }, title, kShortWords.size()},
      {"left entry title", [](auto& poll) { poll.leftentry->title = kOneWord; }, leftTitle, kOneWord.size()},
      {"right entry title", [](auto& poll) { poll.rightentry->title = kShortWords; }, rightTitle, kShortWords.size()},
      {"poll title in a 1 MB font family", [](auto& poll) { poll.titleFamily = std::string(1 << 20, 'A'); }, title,
       std::string("Who wins tonight?").size()},
      {"time limit, the largest",
       [](auto& poll) {
         poll.timelimitEnable = true;
         poll.timelimitSeconds = std::numeric_limits<std::int64_t>::max();
       },
       timeLimit, std::string("Poll ends in 153722867280912930:07").size()},
  };
  const platform::ui::PangoTextMeasurer pango;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto styling = pollStyling();
    row.fill(styling);
    auto view = startPoll(pollRecord(styling));
    expand(view);
    const auto label = row.label(*view);
    ASSERT_TRUE(label);
    ASSERT_EQ(label->text().value_or("").size(), row.textSize) << "the record's text reaches the label";
    EXPECT_LT(label->font().postScriptName().size(), 64u);

    const std::size_t limit = label->textLimit(pango);
    const platform::ui::RecordingTextMeasurer recording(pango, limit);
    const platform::ui::LabelTextLayout layout = label->textLayout(recording);
    EXPECT_EQ(recording.refused(), 0u) << "nothing past the label's limit is measured";
    EXPECT_LE(recording.measurements(), kMostLayoutMeasurements);
    EXPECT_FALSE(platform::ui::exceedsLimit(layout.text.string(), limit)) << "nor laid out";
    EXPECT_GE(layout.font.pointSize(), label->smallestFont().pointSize());

    const auto drawn = platform::render::Renderer::render(*container, 1000, 500);
    EXPECT_TRUE(drawn);
    view->removeFromSuperview();
  }
}

}  // namespace
}  // namespace otvtest
