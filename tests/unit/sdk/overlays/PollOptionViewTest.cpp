#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/Font.h"
#include "unit/sdk/overlays/PollFixture.h"

namespace otvtest {
namespace {

using otv::OTVHeadToHeadPollOverlayOptionView;
using platform::ui::Color;
using platform::ui::Rect;

// Writes "<what> <left|right> at <seconds>" for every report of an option view.
class RecordingOptionDelegate final : public otv::OTVHeadToHeadPollOverlayOptionViewDelegate {
 public:
  RecordingOptionDelegate(std::shared_ptr<platform::runtime::ManualRunLoop> loop, std::vector<std::string>& reports)
      : loop_(std::move(loop)), reports_(reports) {}
  void optionDidVote(OTVHeadToHeadPollOverlayOptionView& option) override { report("vote", option); }
  void showOR(OTVHeadToHeadPollOverlayOptionView& option) override { report("or", option); }

 private:
  void report(const std::string& what, const OTVHeadToHeadPollOverlayOptionView& option) {
    reports_.push_back(what + (option.isLeft() ? " left" : " right") + " at " +
                       platform::foundation::logText(loop_->now()));
  }
  std::shared_ptr<platform::runtime::ManualRunLoop> loop_;
  std::vector<std::string>& reports_;
};

class PollOptionViewTest : public PollFixture {
 protected:
  std::vector<std::string> optionReports;
  std::shared_ptr<RecordingOptionDelegate> optionDelegate =
      std::make_shared<RecordingOptionDelegate>(loop, optionReports);

  /// A 150 x 200 option view for the given side, set up with `styling` and its entry.
  std::shared_ptr<OTVHeadToHeadPollOverlayOptionView> makeOption(
      bool isLeft, const otv::OTVOverlayDataHotspotPoll& styling = pollStyling(), Rect frame = Rect(0, 0, 150, 200)) {
    auto option = std::make_shared<OTVHeadToHeadPollOverlayOptionView>(frame, isLeft);
    option->setDelegate(optionDelegate);
    container->addSubview(option);
    option->setup(styling, isLeft ? *styling.leftentry : *styling.rightentry);
    options_.push_back(option);
    return option;
  }

  void TearDown() override {
    for (const auto& option : options_) {
      for (const auto& subview : option->subviews()) platform::animation::removeAllAnimations(*subview);
    }
    PollFixture::TearDown();
  }

 private:
  std::vector<std::shared_ptr<OTVHeadToHeadPollOverlayOptionView>> options_;
};

TEST_F(PollOptionViewTest, A150By200ViewLaysOutItsPartsAsComputed) {
  auto option = makeOption(true);
  const Rect image = option->getImageFrame();
  EXPECT_TRUE(rectNear(image, Rect(1, 1, 148, 148.5)));
  struct Case {
    std::string part;
    Rect computed;
    Rect placed;
    Rect expected;
  };
  const Rect button = option->getVoteButtonFrame(image);
  const std::vector<Case> cases = {
      {"image", image, option->imageView()->frame(), Rect(1, 1, 148, 148.5)},
      {"title band", option->getTitleBackgroundFrame(image), option->titleBackgroundView()->frame(),
       Rect(1, 112.375, 148, 37.125)},
      {"title", option->getTitleFrame(option->getTitleBackgroundFrame(image)), option->titleLabel()->frame(),
       Rect(1, 119.8, 148, 22.275)},
      {"vote button", button, option->voteButton()->frame(), Rect(15, 155.45, 120, 39.6)},
      {"vote text", option->getVoteButtonLabelFrame(button), option->voteButtonLabel()->frame(),
       Rect(15, 161.39, 120, 27.72)},
      {"result", option->getVoteResultFrame(image), option->voteResultLabel()->frame(), Rect(0, 155.45, 148, 39.6)},
      {"border", option->getBorderFrame(image), option->borderView()->frame(), Rect(0, 0, 150, 150.5)},
      {"badge", option->getVoteCheckFrame(image), option->voteCheckImageView()->frame(),
       Rect(38, 13.583333333, 74, 74)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(rectNear(c.computed, c.expected, 1e-6)) << c.part;
    EXPECT_TRUE(rectNear(c.placed, c.expected, 1e-6)) << c.part;
  }
  EXPECT_DOUBLE_EQ(option->voteCheckImageView()->cornerRadius(), 37);
}

TEST_F(PollOptionViewTest, EveryPartStartsTransparentInItsStackingOrder) {
  auto option = makeOption(false);
  const std::vector<std::shared_ptr<platform::ui::View>> order = {
      option->imageView(),       option->titleBackgroundView(), option->titleLabel(),         option->voteButton(),
      option->voteButtonLabel(), option->voteResultLabel(),     option->voteCheckImageView(), option->borderView()};
  ASSERT_EQ(option->subviews(), order);
  for (const auto& part : order) EXPECT_EQ(part->alpha(), 0.0);
  EXPECT_EQ(option->alpha(), 1.0);
  EXPECT_EQ(option->voteButtonLabel()->text(), "VOTE");
  EXPECT_FALSE(option->voteButtonLabel()->isUserInteractionEnabled());
  EXPECT_EQ(option->borderView()->borderColor(), Color::gray());
  EXPECT_EQ(option->borderView()->borderWidth(), 1.0);
  EXPECT_TRUE(option->voteCheckImageView()->image().has_value());
  EXPECT_TRUE(option->voteCheckImageView()->drawsTemplate());
}

TEST_F(PollOptionViewTest, TheBadgeTakesHalfThePicturesShorterSide) {
  struct Case {
    Rect frame;
    double side;
  };
  // Pictures 298 x 73.5 (wider than tall) and 98 x 223.5 (taller than wide).
  for (const Case& c : {Case{Rect(0, 0, 300, 100), 36.75}, Case{Rect(0, 0, 100, 300), 49}}) {
    auto option = makeOption(true, pollStyling(), c.frame);
    const Rect badge = option->getVoteCheckFrame(option->getImageFrame());
    EXPECT_DOUBLE_EQ(badge.width(), c.side);
    EXPECT_DOUBLE_EQ(badge.height(), c.side);
  }
}

// The picture fills its frame whatever the picture's own shape, and between two layouts only the
// autoresizing acts: a wider view (a side widening after a vote) stretches the picture, while the
// badge keeps its size and stays centred over it, as the button and its text do.
TEST_F(PollOptionViewTest, AWiderViewStretchesThePictureAndKeepsTheBadgeCentred) {
  auto option = makeOption(true);
  EXPECT_EQ(option->imageView()->contentMode(), platform::ui::ViewContentMode::scaleToFill);
  option->setFrame(Rect(0, 0, 225, 200));
  EXPECT_TRUE(rectNear(option->imageView()->frame(), Rect(1, 1, 223, 148.5)));
  EXPECT_TRUE(rectNear(option->voteCheckImageView()->frame(), Rect(75.5, 13.583333333, 74, 74)));
  EXPECT_TRUE(rectNear(option->voteButton()->frame(), Rect(52.5, 155.45, 120, 39.6)));
  option->setFrame(Rect(0, 0, 75, 200));
  EXPECT_TRUE(rectNear(option->imageView()->frame(), Rect(1, 1, 73, 148.5)));
  EXPECT_TRUE(rectNear(option->voteCheckImageView()->frame(), Rect(0.5, 13.583333333, 74, 74)));
}

TEST_F(PollOptionViewTest, TheSideIsTheOneItsCreatorGivesEvenForEqualTitles) {
  auto styling = pollStyling();
  styling.rightentry->title = styling.leftentry->title;
  auto left = makeOption(true, styling);
  auto right = makeOption(false, styling);
  EXPECT_TRUE(left->isLeft());
  EXPECT_FALSE(right->isLeft());
  styling.leftentry.reset();
  right->setup(styling, *styling.rightentry);
  EXPECT_FALSE(right->isLeft());
}

TEST_F(PollOptionViewTest, SetupAppliesTheEntryAndTheBodyStyling) {
  auto styling = pollStyling();
  styling.bodyAndButtonFamily = "Roboto Condensed";
  auto option = makeOption(true, styling);
  EXPECT_EQ(option->titleLabel()->text(), "Red Team");
  EXPECT_EQ(option->titleLabel()->textColor(), Color(1, 1, 1, 1));
  EXPECT_EQ(option->titleLabel()->font(), platform::ui::Font("RobotoCondensed-Regular", 60));
  EXPECT_EQ(option->voteButtonLabel()->font(), platform::ui::Font("RobotoCondensed-Regular", 60));
  EXPECT_EQ(option->titleLabel()->minimumScaleFactor(), 0.01);
  ASSERT_EQ(env.images().urlsFor(*option->imageView()).size(), 1u);
  EXPECT_EQ(env.images().urlsFor(*option->imageView())[0]->toString(), "http://assets.test/red.png");

  // A second set-up wins for everything; an entry without an address asks for no picture.
  styling.bodyAndButtonFamily.reset();
  otv::OTVOverlayDataHotspotPollEntry bare;
  bare.title = "<b>Plain</b>";
  option->setup(styling, bare);
  EXPECT_EQ(option->titleLabel()->text(), "<b>Plain</b>");
  EXPECT_EQ(option->titleLabel()->font(), platform::ui::Font("Arial", 60));
  EXPECT_FALSE(env.images().urlsFor(*option->imageView()).back().has_value());
  for (const auto& part : option->subviews()) EXPECT_EQ(part->alpha(), 0.0);
}

TEST_F(PollOptionViewTest, TheVoteButtonTakesTheButtonStyling) {
  struct Case {
    std::int64_t opacity;
    double thickness;
    bool rounded;
    double alpha;
    double borderWidth;
    double radius;
  };
  const std::vector<Case> cases = {
      {100, 3, true, 1.0, 1.5, 2.0}, {0, 0, false, 0.0, 0.0, 0.0}, {150, 1, true, 1.5, 0.5, 2.0}};
  for (const Case& c : cases) {
    auto styling = pollStyling();
    styling.buttonsTintOpacity = c.opacity;
    styling.buttonsBorderThickness = c.thickness;
    styling.buttonsBorderRoundCornersEnable = c.rounded;
    auto option = makeOption(true, styling);
    const auto fill = option->voteButton()->backgroundColor();
    ASSERT_TRUE(fill && fill->components());
    EXPECT_DOUBLE_EQ(fill->components()->alpha, c.alpha) << c.opacity;
    EXPECT_DOUBLE_EQ(option->voteButton()->borderWidth(), c.borderWidth);
    EXPECT_DOUBLE_EQ(option->voteButton()->cornerRadius(), c.radius);
    EXPECT_EQ(option->voteButton()->borderColor(), styling.buttonsBorderColor);
  }

  auto styling = pollStyling();
  styling.buttonsBorderGradientEnable = true;
  auto gradient = makeOption(true, styling);
  ASSERT_TRUE(gradient->voteButton()->borderColor());
  EXPECT_TRUE(gradient->voteButton()->borderColor()->isPattern());
  styling.buttonsTintColor.reset();
  styling.buttonsBorderColor.reset();
  auto plain = makeOption(true, styling);
  EXPECT_FALSE(plain->voteButton()->backgroundColor());
  EXPECT_FALSE(plain->voteButton()->borderColor());
}

TEST_F(PollOptionViewTest, TheRevealRunsInThreeStagesFromTheSideOfTheOption) {
  auto left = makeOption(true);
  auto right = makeOption(false);
  left->showWithAnimation();
  right->showWithAnimation();
  EXPECT_TRUE(rectNear(left->imageView()->presentation().frame, Rect(-148, 1, 148, 148.5)));
  EXPECT_TRUE(rectNear(right->imageView()->presentation().frame, Rect(148, 1, 148, 148.5)));
  EXPECT_EQ(left->imageView()->presentation().alpha, 0.0);

  loop->advance(1.0);
  EXPECT_TRUE(rectNear(left->imageView()->presentation().frame, Rect(1, 1, 148, 148.5)));
  EXPECT_EQ(left->imageView()->presentation().alpha, 1.0);
  EXPECT_TRUE(rectNear(left->borderView()->presentation().frame, Rect(0, 0, 150, 37.625)));
  EXPECT_DOUBLE_EQ(left->borderView()->presentation().alpha, 0.05);
  EXPECT_TRUE(optionReports.empty());

  loop->advance(1.0);
  EXPECT_TRUE(rectNear(left->borderView()->presentation().frame, Rect(0, 0, 150, 150.5)));
  EXPECT_EQ(optionReports, (std::vector<std::string>{"or left at 2.0", "or right at 2.0"}));
  EXPECT_TRUE(rectNear(left->titleBackgroundView()->presentation().frame, Rect(1, 144.859375, 148, 4.640625)));
  EXPECT_TRUE(rectNear(left->titleLabel()->presentation().frame, Rect(1, 129.5453125, 18.5, 2.784375)));
  EXPECT_DOUBLE_EQ(left->voteButton()->presentation().alpha, 0.05);
  EXPECT_DOUBLE_EQ(left->voteButtonLabel()->presentation().alpha, 0.05);

  loop->advance(0.25);
  EXPECT_TRUE(rectNear(left->titleBackgroundView()->presentation().frame, Rect(1, 112.375, 148, 37.125)));
  EXPECT_TRUE(rectNear(left->titleLabel()->presentation().frame, Rect(1, 119.8, 148, 22.275)));
  EXPECT_LT(left->voteButton()->presentation().alpha, 1.0);
  loop->advance(0.75);
  for (const std::shared_ptr<platform::ui::View>& part : std::vector<std::shared_ptr<platform::ui::View>>{
           left->imageView(), left->borderView(), left->titleLabel(), left->voteButton()}) {
    EXPECT_EQ(part->presentation().alpha, 1.0);
  }
  EXPECT_EQ(left->voteResultLabel()->alpha(), 0.0);
  EXPECT_EQ(left->voteCheckImageView()->alpha(), 0.0);
}

TEST_F(PollOptionViewTest, ARevealCanRunAgainAndRunsWithoutADelegate) {
  auto option = makeOption(true);
  option->showWithAnimation();
  loop->advance(3.0);
  option->showWithAnimation();
  EXPECT_TRUE(rectNear(option->imageView()->presentation().frame, Rect(-148, 1, 148, 148.5)));
  EXPECT_EQ(option->imageView()->presentation().alpha, 0.0);
  EXPECT_EQ(option->borderView()->presentation().alpha, 1.0);
  loop->advance(1.0);
  EXPECT_DOUBLE_EQ(option->borderView()->presentation().alpha, 0.05);
  loop->advance(1.0);
  EXPECT_EQ(optionReports, (std::vector<std::string>{"or left at 2.0", "or left at 5.0"}));

  option->setDelegate({});
  option->showWithAnimation();
  loop->advance(3.0);
  option->voteTouched();
  EXPECT_EQ(optionReports.size(), 2u);
}

TEST_F(PollOptionViewTest, EveryTouchOfTheVoteButtonReachesTheDelegate) {
  auto option = makeOption(false);
  option->showWithAnimation();
  loop->advance(3.0);
  // The touch lands on the button's text, which passes it to the button.
  const platform::ui::Point onText = option->voteButtonLabel()->center();
  ASSERT_TRUE(platform::ui::sendTap(*container, onText));
  ASSERT_TRUE(platform::ui::sendTap(*container, onText));
  EXPECT_EQ(optionReports, (std::vector<std::string>{"or right at 2.0", "vote right at 3.0", "vote right at 3.0"}));
}

TEST_F(PollOptionViewTest, ResultsShowTheShareAndTheMostRatedColours) {
  auto left = makeOption(true);
  auto right = makeOption(false);
  left->setVoteResult(63, true);
  right->setVoteResult(37, false);
  EXPECT_EQ(left->voteResultLabel()->text(), "63%");
  EXPECT_EQ(right->voteResultLabel()->text(), "37%");
  const auto styling = pollStyling();
  EXPECT_EQ(left->borderView()->borderColor(), styling.buttonsBorderColor);
  EXPECT_EQ(left->voteResultLabel()->textColor(), *styling.titleColor);
  EXPECT_EQ(left->voteCheckImageView()->tintColor(), *styling.buttonsBorderColor);
  EXPECT_EQ(right->borderView()->borderColor(), Color::gray());
  EXPECT_EQ(right->voteResultLabel()->textColor(), Color::white());
  EXPECT_EQ(right->voteCheckImageView()->tintColor(), Color::white());

  // Totals turn: the side that is no longer the most rated gets the plain frame back.
  left->setVoteResult(50, false);
  EXPECT_EQ(left->voteResultLabel()->text(), "50%");
  EXPECT_EQ(left->borderView()->borderColor(), Color::gray());
  EXPECT_EQ(left->voteResultLabel()->textColor(), Color::white());
  for (std::int64_t value : {0, 100, -3}) {
    right->setVoteResult(value, false);
    EXPECT_EQ(right->voteResultLabel()->text(), std::to_string(value) + "%");
  }
}

TEST_F(PollOptionViewTest, GradientResultsAreDrawnForTheSizesOfTheirParts) {
  auto styling = pollStyling();
  styling.buttonsBorderGradientEnable = true;
  styling.titleGradientEnable = true;
  auto option = makeOption(true, styling);
  option->setVoteResult(70, true);
  const auto border = option->borderView()->borderColor();
  const auto text = option->voteResultLabel()->textColor();
  const auto tint = option->voteCheckImageView()->tintColor();
  ASSERT_TRUE(border && border->patternImage() && text.patternImage() && tint.patternImage());
  // Gradient images cover their part in whole pixels: 150 x 150.5 and 148 x 39.6.
  EXPECT_EQ(border->patternImage()->size(), (platform::ui::Size{150, 151}));
  EXPECT_EQ(text.patternImage()->size(), (platform::ui::Size{148, 40}));
  EXPECT_EQ(tint.patternImage()->size(), option->voteCheckImageView()->image()->size());

  // Gradient flags without colours, and no styling at all, give no highlight colour.
  styling.buttonsBorderColor.reset();
  styling.titleColor.reset();
  auto bare = makeOption(true, styling);
  bare->setVoteResult(70, true);
  EXPECT_FALSE(bare->borderView()->borderColor());
  auto unstyled = std::make_shared<OTVHeadToHeadPollOverlayOptionView>(Rect(0, 0, 150, 200), true);
  unstyled->setVoteResult(80, true);
  EXPECT_EQ(unstyled->voteResultLabel()->text(), "80%");
  EXPECT_FALSE(unstyled->borderView()->borderColor());
  unstyled->setVoteResult(20, false);
  EXPECT_EQ(unstyled->voteCheckImageView()->tintColor(), Color::white());
}

TEST_F(PollOptionViewTest, TheResultAnimationsTurnTheChoiceIntoAResult) {
  auto chosen = makeOption(true);
  auto other = makeOption(false);
  for (const auto& option : {chosen, other}) option->showWithAnimation();
  loop->advance(3.0);
  chosen->showResultWithAnimation(true);
  other->showResultWithAnimation(false);
  EXPECT_TRUE(rectNear(chosen->voteCheckImageView()->presentation().frame, Rect(75, 50.583333333, 0, 0)));
  EXPECT_EQ(other->voteCheckImageView()->alpha(), 0.0);

  loop->advance(1.0);
  EXPECT_TRUE(rectNear(chosen->titleLabel()->presentation().frame, Rect(1, 116.45875, 148, 28.9575)));
  EXPECT_TRUE(rectNear(other->titleLabel()->presentation().frame, Rect(1, 119.8, 148, 22.275)));
  EXPECT_TRUE(rectNear(chosen->voteCheckImageView()->presentation().frame, Rect(38, 13.583333333, 74, 74)));
  EXPECT_EQ(chosen->voteCheckImageView()->presentation().alpha, 1.0);
  EXPECT_TRUE(rectNear(other->voteCheckImageView()->frame(), Rect(38, 13.583333333, 74, 74)));
  EXPECT_EQ(other->voteCheckImageView()->alpha(), 0.0);
  EXPECT_EQ(chosen->voteButton()->presentation().alpha, 0.0);
  EXPECT_EQ(chosen->voteButtonLabel()->presentation().alpha, 0.0);
  // The result label fades in only after the button's fade has ended.
  EXPECT_EQ(chosen->voteResultLabel()->presentation().alpha, 0.0);
  loop->advance(0.5);
  EXPECT_GT(chosen->voteResultLabel()->presentation().alpha, 0.0);
  EXPECT_LT(chosen->voteResultLabel()->presentation().alpha, 1.0);
  loop->advance(0.5);
  EXPECT_EQ(chosen->voteResultLabel()->presentation().alpha, 1.0);
  EXPECT_EQ(other->voteResultLabel()->presentation().alpha, 1.0);
}

}  // namespace
}  // namespace otvtest
