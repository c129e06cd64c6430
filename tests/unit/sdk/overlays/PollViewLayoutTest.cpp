/*
 * Checks where the head-to-head poll view puts its parts and how it styles them. Band heights are
 * percentages of the container's height; in the fixture's container 1 percent of height is 5
 * points and 1 percent of width 10 points, so the percentage sums in the case comments turn into
 * the points asserted. Most tests start a poll through the fixture, expand it where needed, and
 * compare frames from the view's get...Frame methods and from its placed subviews with rectNear.
 * Others cover hidden bands, colours and fonts, the order of subviews, the enter animation,
 * missing entries and a hotspot without poll styling.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Render/Renderer.h"
#include "Platform/UI/ImageView.h"
#include "unit/sdk/overlays/PollFixture.h"

namespace otvtest {
namespace {

using otv::OTVHeadToHeadPollOverlayView;
using otv::OTVOverlayDataHotspotPollState;
using otv::OTVOverlayState;
using platform::runtime::Log;
using platform::ui::Color;
using platform::ui::Rect;
using Reply = platform::net::FakeHttpClient::Reply;

class PollViewLayoutTest : public PollFixture {
 protected:
  /// A poll record whose hotspot is `width` percent wide.
  static otv::OTVOverlay pollOfWidth(double width, const PollSections& sections = {}) {
    otv::OTVOverlay overlay = pollRecord(pollStyling(sections));
    (*overlay.data->hotspots)[0].size.width = width;
    return overlay;
  }
};

TEST_F(PollViewLayoutTest, AFreshViewIsHiddenAndEmpty) {
  // Built directly rather than started, the view has no container bounds yet, so nothing is laid
  // out: an empty frame, zero alpha and no subviews, with both countdown times at -1.
  auto view = std::make_shared<OTVHeadToHeadPollOverlayView>(pollRecord(), otv::OTVContainer());
  EXPECT_EQ(view->frame(), Rect());
  EXPECT_EQ(view->alpha(), 0.0);
  EXPECT_TRUE(view->subviews().empty());
  EXPECT_EQ(view->getState(), OTVOverlayState::unknown);
  EXPECT_EQ(view->state(), OTVOverlayDataHotspotPollState::collapsed);
  EXPECT_EQ(view->containerBounds(), Rect());
  EXPECT_EQ(view->timelimitStarted(), -1.0);
  EXPECT_EQ(view->timelimitLast(), -1.0);
  EXPECT_FALSE(view->isVoted());
  EXPECT_TRUE(view->isChoosedOption1());
  EXPECT_EQ(OTVHeadToHeadPollOverlayView::closeButtonSize, (platform::ui::Size{9.921, 4.305}));
  EXPECT_EQ(OTVHeadToHeadPollOverlayView::openVoteChoicesAnimationDuration, 1.0);
  EXPECT_EQ(OTVHeadToHeadPollOverlayView::minimumFontScaleFactor, 0.05);
}

// Each case comment adds the shown bands' percentages of height: 12.5 for the primary sponsor
// band, or 4.305 for the close button alone, then 16.66 for the main area, 4.2 for the secondary
// sponsor and 3.5 for the countdown. For example 36.86 percent of 500 is 184.3.
TEST_F(PollViewLayoutTest, TheHeightIsTheSumOfTheShownBands) {
  struct Case {
    PollSections sections;
    double height;  // points of a 500-point container
  };
  const std::vector<Case> cases = {
      {{true, true, 90}, 184.3},      // 12.5 + 16.66 + 4.2 + 3.5
      {{false, false, 0}, 104.825},   // 4.305 + 16.66
      {{true, false, 0}, 145.8},      // 12.5 + 16.66
      {{false, true, 0}, 125.825},    // 4.305 + 16.66 + 4.2
      {{false, false, 30}, 122.325},  // 4.305 + 16.66 + 3.5
  };
  for (const Case& c : cases) {
    auto view = startPoll(pollRecord(pollStyling(c.sections)));
    EXPECT_TRUE(rectNear(view->frame(), Rect(100, 100, 300, c.height), 1e-9)) << c.height;
  }
  // A time limit of 0 seconds does not count; neither does the hotspot's own height.
  otv::OTVOverlay zeroLimit = pollRecord(pollStyling({false, false, 0}));
  (*zeroLimit.data->hotspots)[0].poll->timelimitEnable = true;
  (*zeroLimit.data->hotspots)[0].size.height = 90;
  EXPECT_TRUE(rectNear(startPoll(zeroLimit)->frame(), Rect(100, 100, 300, 104.825), 1e-9));
}

TEST_F(PollViewLayoutTest, ThePollGrowsWhenExpandedAndDropsTheCountdownBandOnceVoted) {
  auto view = startPoll(pollRecord(pollStyling({true, true, 90})));
  // The log writes the frame with one decimal place.
  EXPECT_TRUE(log.contains("OTVHeadToHeadPollOverlayView: updateRect, x=100.0, y=100.0, w=300.0, h=184.3"));
  expand(view);
  EXPECT_EQ(view->state(), OTVOverlayDataHotspotPollState::expanded);
  EXPECT_TRUE(rectNear(view->frame(), Rect(100, 100, 300, 253.5), 1e-9));  // 50.7 percent
  env.http().script(voteUrl("ch1"), Reply::hold());
  // Voting drops the 3.5 percent countdown band: 50.7 minus 3.5 is 47.2, or 236 points; the held
  // reply keeps the vote in flight.
  view->optionDidVote(*view->option1());
  EXPECT_TRUE(rectNear(view->frame(), Rect(100, 100, 300, 236), 1e-9));  // 47.2 percent
}

TEST_F(PollViewLayoutTest, TheMainAreaFramesFollowTheWorkedExample) {
  auto view = startPoll(pollRecord(pollStyling({true, true, 90})));
  // Collapsed, option 1 starts below the 62.5-point sponsor band and the 41.65-point title, at
  // 104.15, spans half of the 300-point width and takes the height it is given.
  EXPECT_TRUE(rectNear(view->getOption1Frame(62.5, 41.65), Rect(0, 104.15, 150, 41.65)));
  expand(view);
  // Expanded, the same method gets the sponsor height and the title's 8.33 percent, 41.65; the
  // options then stand 110.85 high, down to 215.
  const Rect option1 = view->getOption1Frame(view->getPrimarySponsorHeight(pollStyling()),
                                             view->getPixelsForVerticalValueInPercentage(8.33));
  const Rect badge = view->getOptionsOrBackgroundFrame(option1);
  struct Case {
    std::string part;
    Rect computed;
    Rect placed;
    Rect expected;
  };
  // Each part is checked twice, as the method computes it and as the subview is placed, so
  // calculation and layout must agree. The 25-point badge is centred across the split at 150 and
  // its label is inset by a quarter of its side. The error and reload rows, 20 high, start 25
  // above the options' bottom at 215, and the reload button takes the right half.
  const std::vector<Case> cases = {
      {"option 1", option1, view->option1()->frame(), Rect(0, 104.15, 150, 110.85)},
      {"option 2", view->getOption2Frame(option1), view->option2()->frame(), Rect(150, 104.15, 150, 110.85)},
      {"badge", badge, view->optionsOrBackground()->frame(), Rect(137.5, 131.8625, 25, 25)},
      {"badge label", view->getOptionsOrLabelFrame(badge), view->optionsOrLabel()->frame(),
       Rect(143.75, 138.1125, 12.5, 12.5)},
      {"error", view->getErrorMessageLabelFrame(option1), view->errorMessageLabel()->frame(), Rect(0, 190, 300, 20)},
      {"reload", view->getErrorReloadResultsButtonFrame(option1), view->errorReloadResultsButton()->frame(),
       Rect(150, 190, 150, 20)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(rectNear(c.computed, c.expected)) << c.part;
    EXPECT_TRUE(rectNear(c.placed, c.expected)) << c.part;
  }
  // A radius of half the badge's side makes it a circle.
  EXPECT_DOUBLE_EQ(view->optionsOrBackground()->cornerRadius(), 12.5);
}

TEST_F(PollViewLayoutTest, ConversionsUseTheLatestContainerBoundsWhateverTheirOrigin) {
  auto view = std::make_shared<OTVHeadToHeadPollOverlayView>(pollRecord(), otv::OTVContainer());
  // Before any updateRect the container bounds are empty, so every percentage converts to 0.
  EXPECT_EQ(view->getPixelsForHorizontalValueInPercentage(50), 0.0);
  view->updateRect(Rect(30, 40, 1000, 500));
  // 9.921 percent of the 1000-point width is 99.21; 4.305 percent of the 500-point height is
  // 21.525.
  EXPECT_DOUBLE_EQ(view->getPixelsForHorizontalValueInPercentage(9.921), 99.21);
  EXPECT_DOUBLE_EQ(view->getPixelsForVerticalValueInPercentage(4.305), 21.525);
  // The frame takes no account of the bounds' origin at 30, 40; its height 166.8 is 33.36 percent
  // of 500.
  EXPECT_TRUE(rectNear(view->frame(), Rect(100, 100, 300, 166.8), 1e-9));

  // While the view animates the bounds are stored, the frame stays.
  auto fading = startPoll(pollRecord(pollStyling(), HotspotProperties{.enter = "fade_in"}));
  const Rect before = fading->frame();
  // Clearing first makes the log check below match only this call.
  log.clear();
  fading->updateRect(Rect(0, 0, 2000, 1000));
  EXPECT_EQ(fading->frame(), before);
  EXPECT_EQ(fading->containerBounds(), Rect(0, 0, 2000, 1000));
  EXPECT_TRUE(log.contains("OTVHeadToHeadPollOverlayView: updateRect, animating -> do nothing"));
}

TEST_F(PollViewLayoutTest, HeaderSectionsFollowTheSponsorSetting) {
  struct Case {
    bool sponsor;
    double band;
    double closeY;
  };
  // With the sponsor the band is 12.5 percent, 62.5, and the close button sits on its bottom edge
  // at 62.5 - 21.525 = 40.975; without it the band shrinks to the close button's own 21.525 and
  // the button moves to the top.
  for (const Case& c : {Case{true, 62.5, 40.975}, Case{false, 21.525, 0}}) {
    auto view = startPoll(pollRecord(pollStyling({c.sponsor, false, 0})));
    const double width = view->bounds().width();
    EXPECT_TRUE(rectNear(view->primarySponsorImageView()->frame(), Rect(0, 0, width, c.band)));
    EXPECT_TRUE(rectNear(view->primarySponsorButton()->frame(), Rect(0, 0, width, c.band)));
    EXPECT_EQ(view->primarySponsorImageView()->isHidden(), !c.sponsor);
    EXPECT_EQ(view->primarySponsorButton()->isHidden(), !c.sponsor);
    EXPECT_TRUE(rectNear(view->closeButton()->frame(), Rect(width - 99.21, c.closeY, 99.21, 21.525)));
    EXPECT_FALSE(view->closeButton()->isHidden());
    EXPECT_TRUE(view->closeButton()->image().has_value());
    // The main background starts below the band and is 83.3 high; the title takes its upper half,
    // 41.65, inset by a tenth of the width on each side.
    EXPECT_TRUE(rectNear(view->mainBackgroundView()->frame(), Rect(0, c.band, width, 83.3)));
    EXPECT_TRUE(rectNear(view->titleLabel()->frame(), Rect(0.1 * width, c.band, 0.8 * width, 41.65)));
    // Exactly one image request goes out for the primary sponsor view either way, carrying a URL
    // only when the sponsor is on.
    const auto requests = env.images().urlsFor(*view->primarySponsorImageView());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].has_value(), c.sponsor);
  }
}

TEST_F(PollViewLayoutTest, TheCloseButtonsRoundPictureKeepsItsShapeInsideTheButton) {
  auto view = startPoll(pollRecord(pollStyling({false, false, 0})));
  const auto& button = view->closeButton();
  // Layout runs first so the button's image view has its final bounds.
  button->layoutIfNeeded();
  const auto& picture = button->imageView();
  ASSERT_TRUE(picture->image());
  ASSERT_EQ(picture->image()->size(), (platform::ui::Size{48, 48}));
  // imageRect works out where the image view's content mode draws the picture inside its bounds.
  const Rect drawn =
      platform::ui::ImageView::imageRect(picture->image()->size(), picture->bounds(), picture->contentMode());
  // The button is 99.21 x 21.525: the picture is as high as the button, and as wide as it is high.
  EXPECT_NEAR(drawn.height(), 21.525, 1e-9);
  EXPECT_NEAR(drawn.width(), 21.525, 1e-9);

  // Drawn, the disc covers a square of pixels centred in the button.
  const Rect frame = button->frame();
  // The image reaches the frame's far corner, so the button's own offset is kept in pixel
  // coordinates.
  auto image = platform::render::Renderer::render(*button, int(std::ceil(frame.maxX())), int(std::ceil(frame.maxY())));
  ASSERT_TRUE(image);
  // The bounds start inverted, so if no pixel passes the test right stays below left and the
  // assertion below fails.
  int left = image->pixelWidth(), right = -1, top = image->pixelHeight(), bottom = -1;
  for (int y = 0; y < image->pixelHeight(); ++y) {
    for (int x = 0; x < image->pixelWidth(); ++x) {
      // Pixels under alpha 64 count as background, so faint edges do not widen the box.
      if (image->pixelAt(x, y)->alpha < 64) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  ASSERT_GE(right, left);
  // Width and height of the box agree within a pixel, and its centre, with one added because right
  // is inclusive, lies within a pixel of the button's middle.
  EXPECT_NEAR(right - left, bottom - top, 1);
  EXPECT_NEAR((left + right + 1) / 2.0, frame.midX(), 1);
}

TEST_F(PollViewLayoutTest, TheMainBackgroundCoversTheBandsBelowIt) {
  struct Case {
    PollSections sections;
    bool expanded;
    double height;
  };
  // Collapsed, the background is the main area's 83.3; expanded it grows to 152.5, 41.65 for the
  // title plus 110.85 for the options. The secondary sponsor adds 21 and a countdown 17.5, so
  // expanded with both it is 191.
  const std::vector<Case> cases = {
      {{true, false, 0}, false, 83.3},   {{true, false, 0}, true, 152.5}, {{true, true, 0}, false, 104.3},
      {{true, false, 60}, false, 100.8}, {{true, true, 60}, true, 191.0},
  };
  for (const Case& c : cases) {
    auto view = startPoll(pollRecord(pollStyling(c.sections)));
    if (c.expanded) expand(view);
    EXPECT_NEAR(view->mainBackgroundView()->frame().height(), c.height, 1e-9);
    EXPECT_EQ(view->mainBackgroundView()->backgroundColor(), pollStyling().backgroundColor);
  }
  auto styling = pollStyling();
  // With both gradients on, the background and title colours become pattern colours.
  styling.backgroundGradientEnable = true;
  styling.titleGradientEnable = true;
  auto gradient = startPoll(pollRecord(styling));
  ASSERT_TRUE(gradient->mainBackgroundView()->backgroundColor());
  EXPECT_TRUE(gradient->mainBackgroundView()->backgroundColor()->isPattern());
  EXPECT_TRUE(gradient->titleLabel()->textColor().isPattern());
  // With the colours removed the background has none and the title falls back to black.
  styling.backgroundColor.reset();
  styling.titleColor.reset();
  auto plain = startPoll(pollRecord(styling));
  EXPECT_FALSE(plain->mainBackgroundView()->backgroundColor());
  EXPECT_EQ(plain->titleLabel()->textColor(), Color::black());
}

TEST_F(PollViewLayoutTest, TheTitleAndTheVoteButtonTakeTheirStyling) {
  auto styling = pollStyling();
  styling.titleFamily = "Roboto";
  // This uses the plain pollOfWidth poll, not the Roboto styling, which is only tried further
  // down.
  auto view = startPoll(pollOfWidth(40));
  // The 150-point vote button is centred in the 400-point view, at x 125, just below the title at
  // 104.15; its label is inset 4.5 points and is 21 high.
  EXPECT_TRUE(rectNear(view->voteButton()->frame(), Rect(125, 104.15, 150, 30)));
  EXPECT_TRUE(rectNear(view->voteLabel()->frame(), Rect(125, 108.65, 150, 21)));
  EXPECT_EQ(view->voteLabel()->text(), "VOTE NOW");
  EXPECT_EQ(view->voteLabel()->font(), platform::ui::Font("Arial", 60));
  EXPECT_EQ(view->titleLabel()->text(), "Who wins tonight?");
  EXPECT_EQ(view->titleLabel()->font(), platform::ui::Font("Arial", 60));
  EXPECT_EQ(view->titleLabel()->textColor(), *pollStyling().titleColor);
  EXPECT_DOUBLE_EQ(view->voteButton()->borderWidth(), 1.5);
  EXPECT_DOUBLE_EQ(view->voteButton()->backgroundColor()->components()->alpha, 0.8);
  // Option, badge and error views exist only after expanding, so a collapsed poll has none.
  EXPECT_FALSE(view->option1());
  EXPECT_FALSE(view->optionsOrBackground());
  EXPECT_FALSE(view->errorMessageLabel());

  auto titled = startPoll(pollRecord(styling));
  // A named title family is given its Regular face.
  EXPECT_EQ(titled->titleLabel()->font(), platform::ui::Font("Roboto-Regular", 60));
}

TEST_F(PollViewLayoutTest, FooterBandsSitAtTheBottom) {
  struct Case {
    PollSections sections;
    double background;  // height of the bottom background, also its distance from the bottom
    double sponsor;     // height of the sponsor band
    bool backgroundHidden;
  };
  // The bottom background holds the secondary sponsor's 21 points and the countdown's 17.5: 38.5
  // with both, 21 or 17.5 with one, and 0 and hidden with neither.
  const std::vector<Case> cases = {
      {{true, true, 60}, 38.5, 21.0, false},
      {{true, true, 0}, 21.0, 21.0, false},
      {{true, false, 60}, 17.5, 0, false},
      {{true, false, 0}, 0, 0, true},
  };
  for (const Case& c : cases) {
    auto view = startPoll(pollRecord(pollStyling(c.sections)));
    const double height = view->bounds().height();
    const double width = view->bounds().width();
    EXPECT_TRUE(rectNear(view->bottomBackgroundView()->frame(), Rect(0, height - c.background, width, c.background)));
    EXPECT_EQ(view->bottomBackgroundView()->isHidden(), c.backgroundHidden);
    EXPECT_EQ(view->bottomBackgroundView()->backgroundColor(), Color::white(0.0, 0.15));
    // The sponsor band sits at the top of the bottom background.
    const Rect band(0, height - c.background, width, c.sponsor);
    EXPECT_TRUE(rectNear(view->secondarySponsorImageView()->frame(), band));
    EXPECT_TRUE(rectNear(view->secondarySponsorButton()->frame(), band));
    EXPECT_EQ(view->secondarySponsorImageView()->isHidden(), !c.sections.secondarySponsor);
    // Only the image hides: the secondary sponsor button stays shown even without a secondary
    // sponsor.
    EXPECT_FALSE(view->secondarySponsorButton()->isHidden());
    const double countdown = c.sections.timelimitSeconds > 0 ? 17.5 : 0;
    // The countdown label takes the middle third of the width along the bottom edge, and is 0 high
    // and hidden without a limit.
    EXPECT_TRUE(rectNear(view->timelimitLabel()->frame(), Rect(width / 3, height - countdown, width / 3, countdown)));
    EXPECT_EQ(view->timelimitLabel()->isHidden(), countdown == 0);
  }
}

TEST_F(PollViewLayoutTest, ExpandingRebuildsTheSectionsWithoutAddingAny) {
  auto view = startPoll(pollRecord(pollStyling({true, true, 60})));
  const std::vector<std::shared_ptr<platform::ui::View>> collapsed = {view->primarySponsorImageView(),
                                                                      view->primarySponsorButton(),
                                                                      view->closeButton(),
                                                                      view->mainBackgroundView(),
                                                                      view->titleLabel(),
                                                                      view->voteButton(),
                                                                      view->voteLabel(),
                                                                      view->bottomBackgroundView(),
                                                                      view->secondarySponsorImageView(),
                                                                      view->secondarySponsorButton(),
                                                                      view->timelimitLabel()};
  // Subviews come in this order: header, main area, vote button and label, then the footer bands.
  EXPECT_EQ(view->subviews(), collapsed);

  // A second tap must not add the expanded parts again: the six of them are appended once, after
  // the collapsed ones.
  view->voteButtonTapped();
  view->voteButtonTapped();
  std::vector<std::shared_ptr<platform::ui::View>> expanded = collapsed;
  for (const std::shared_ptr<platform::ui::View>& part : std::vector<std::shared_ptr<platform::ui::View>>{
           view->option1(), view->option2(), view->optionsOrBackground(), view->optionsOrLabel(),
           view->errorMessageLabel(), view->errorReloadResultsButton()}) {
    expanded.push_back(part);
  }
  EXPECT_EQ(view->subviews(), expanded);
  EXPECT_TRUE(view->voteButton()->isHidden());
  EXPECT_TRUE(view->voteLabel()->isHidden());
  EXPECT_EQ(view->option1()->titleLabel()->text(), "Red Team");
  EXPECT_EQ(view->option2()->titleLabel()->text(), "Blue Team");
  EXPECT_TRUE(view->option1()->isLeft());
  EXPECT_FALSE(view->option2()->isLeft());
  // The OR badge starts fully transparent.
  EXPECT_EQ(view->optionsOrBackground()->alpha(), 0.0);
  EXPECT_EQ(view->optionsOrLabel()->text(), "OR");
  EXPECT_TRUE(view->errorMessageLabel()->isHidden());
  EXPECT_TRUE(view->errorReloadResultsButton()->isHidden());
  EXPECT_EQ(view->errorMessageLabel()->attributedText(),
            (platform::ui::AttributedText{{{"Oops... something went wrong. ", platform::ui::UnderlineStyle::none},
                                           {"Please reload results", platform::ui::UnderlineStyle::single},
                                           {".", platform::ui::UnderlineStyle::none}}}));
  // The bands moved down to the bottom of the taller view; the badge fill is the background, darker.
  EXPECT_NEAR(view->bottomBackgroundView()->frame().maxY(), view->bounds().height(), 1e-9);
  EXPECT_EQ(view->optionsOrBackground()->backgroundColor(),
            otv::changeBrightness(*pollStyling().backgroundColor, -0.2));
  // One tap of the sponsor reaches one action: no second target was added.
  reports->clear();
  // The tap is sent through the container at the sponsor button's centre, converted to container
  // coordinates, so hit testing reaches the button.
  platform::ui::sendTap(*container, view->convert(view->primarySponsorButton()->center(), container.get()));
  EXPECT_EQ(*reports, std::vector<std::string>{"open https://sponsor.test/primary idle"});
}

// A poll cannot grow while its enter animation runs; it is laid out again when the animation
// ends, and then stands as a poll expanded at rest does.
TEST_F(PollViewLayoutTest, ExpandingDuringTheEnterAnimationGrowsThePollWhenItEnds) {
  const PollSections sections{true, true, 90};
  auto atRest = startPoll(pollRecord(pollStyling(sections)));
  expand(atRest);
  auto entering = startPoll(pollRecord(pollStyling(sections), HotspotProperties{.enter = "fade_in"}));
  // Halfway through the one-second fade the tap cannot resize the view, and updateRect logs that
  // it does nothing while animating.
  loop->advance(0.5);
  log.clear();
  entering->voteButtonTapped();
  EXPECT_TRUE(log.contains("OTVHeadToHeadPollOverlayView: updateRect, animating -> do nothing"));
  loop->advance(0.5);  // the enter animation ends
  EXPECT_TRUE(rectNear(entering->frame(), Rect(100, 100, 300, 253.5), 1e-9));
  // More time lets any later animations finish before each subview's frame and visibility are
  // compared by index with the poll expanded at rest.
  loop->advance(2.5);
  ASSERT_EQ(entering->subviews().size(), atRest->subviews().size());
  for (std::size_t i = 0; i < atRest->subviews().size(); ++i) {
    EXPECT_TRUE(rectNear(entering->subviews()[i]->frame(), atRest->subviews()[i]->frame(), 1e-9)) << "subview " << i;
    EXPECT_EQ(entering->subviews()[i]->isHidden(), atRest->subviews()[i]->isHidden()) << "subview " << i;
  }
  // The option image's presented alpha has reached 1, so its fade has run to the end.
  EXPECT_EQ(entering->option1()->imageView()->presentation().alpha, 1.0);
}

TEST_F(PollViewLayoutTest, ARecordMissingASideGetsAnEmptyOption) {
  auto styling = pollStyling();
  // Dropping the right entry still builds option 2, with no title and with its last image request
  // made without a URL.
  styling.rightentry.reset();
  auto view = startPoll(pollRecord(styling));
  expand(view);
  ASSERT_TRUE(view->option2());
  EXPECT_FALSE(view->option2()->titleLabel()->text());
  EXPECT_FALSE(env.images().urlsFor(*view->option2()->imageView()).back().has_value());
}

TEST_F(PollViewLayoutTest, AHotspotWithoutPollStylingStaysEmptyButShows) {
  auto view = startPoll(pollRecord(std::nullopt));
  // The missing styling is logged exactly once.
  EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), "OTVHeadToHeadPollOverlayView: Can't find poll info"),
            1);
  EXPECT_TRUE(view->subviews().empty());
  EXPECT_EQ(view->cornerRadius(), 0.0);
  EXPECT_FALSE(view->clipsToBounds());
  EXPECT_EQ(view->getState(), OTVOverlayState::idle);

  auto styled = startPoll();
  EXPECT_TRUE(styled->clipsToBounds());
  EXPECT_EQ(styled->cornerRadius(), 2.0);
  EXPECT_EQ(styled->shadowOpacity(), 0.0);
  // A styling that names another state still starts collapsed.
  auto stated = pollStyling();
  stated.state = "expanded";
  EXPECT_EQ(startPoll(pollRecord(stated))->state(), OTVOverlayDataHotspotPollState::collapsed);
}

}  // namespace
}  // namespace otvtest
