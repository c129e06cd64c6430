/*
 * Checks the engine state layer, which shows at most one of three subviews: a full-screen cover
 * image, a centred message label and a loading indicator. setState takes a state and optional
 * text, which is a cover URL or a message depending on the state. The fixture's image loader
 * records each URL given to the cover view and lets a test deliver a picture by hand. The tests
 * cover the first subviews, every state set after every other, late pictures for a superseded
 * cover, label sizing with the test text measurer, layout after a resize, restarting the
 * indicator, and the enum's raw values.
 */
#include "Services/PlayerEngine/Layers/OTVPlayerEngineStateLayerView.h"

#include <gtest/gtest.h>

#include "PlayerEngineFixture.h"
#include "Platform/UI/Image.h"

namespace otvtest {
namespace {

using otv::OTVPlayerEngineState;
using otv::OTVPlayerEngineStateLayerView;
using platform::ui::Rect;

// Never fetched: the fixture's image loader only records it, and tests deliver pictures
// themselves.
constexpr const char* kCoverUrl = "http://127.0.0.1:9/cover.png";

class OTVPlayerEngineStateLayerViewTest : public PlayerEngineFixture {
 protected:
  // Which subview shows: "cover", "message", "indicator" or "none" (and a failure when several do).
  std::string shown() const {
    std::vector<std::string> visible;
    if (!layer->fullScreenCoverImageView()->isHidden()) visible.push_back("cover");
    if (!layer->messageLabel()->isHidden()) visible.push_back("message");
    if (!layer->loadingIndicatorView()->isHidden()) visible.push_back("indicator");
    // The helper checks the one-presentation rule itself, so every call to shown() tests it.
    if (visible.size() > 1) ADD_FAILURE() << "more than one presentation shows";
    return visible.empty() ? "none" : visible.front();
  }
  // Only the last request counts; an empty history and a null last entry both read as no request.
  std::optional<std::string> lastCoverRequest() const {
    const auto urls = imageLoader->urlsFor(*layer->fullScreenCoverImageView());
    if (urls.empty() || !urls.back()) return std::nullopt;
    return urls.back()->toString();
  }

  // 200 by 100; the frames checked below are worked out from this size.
  std::shared_ptr<OTVPlayerEngineStateLayerView> layer =
      std::make_shared<OTVPlayerEngineStateLayerView>(Rect(0, 0, 200, 100));
};

TEST_F(OTVPlayerEngineStateLayerViewTest, NewLayerIsTransparentOverSubviewsBuiltForItsSize) {
  EXPECT_EQ(shown(), "none");
  const auto& subviews = layer->subviews();
  ASSERT_EQ(subviews.size(), 3u);
  EXPECT_EQ(subviews[0], layer->fullScreenCoverImageView());
  EXPECT_EQ(subviews[1], layer->messageLabel());
  EXPECT_EQ(subviews[2], layer->loadingIndicatorView());
  EXPECT_EQ(layer->fullScreenCoverImageView()->frame(), Rect(0, 0, 200, 100));
  EXPECT_EQ(layer->fullScreenCoverImageView()->backgroundColor(), platform::ui::Color::black());
  EXPECT_FALSE(layer->fullScreenCoverImageView()->isUserInteractionEnabled());
  // Indicator centred: (200 - 20) / 2 = 90 and (100 - 20) / 2 = 40.
  EXPECT_EQ(layer->loadingIndicatorView()->frame(), Rect(90, 40, 20, 20));
  EXPECT_EQ(layer->messageLabel()->font(), platform::ui::Font::boldSystemFont(15));
  // Zero lines lets the label wrap to as many lines as the text needs, as the two-line message
  // below does.
  EXPECT_EQ(layer->messageLabel()->numberOfLines(), 0);
  EXPECT_EQ(layer->messageLabel()->textColor(), platform::ui::Color::white());
}

TEST_F(OTVPlayerEngineStateLayerViewTest, EachStateShowsItsPresentationAlone) {
  struct Case {
    const char* name;
    OTVPlayerEngineState state;
    std::optional<std::string> data;
    const char* shown;
    std::optional<std::string> coverRequest;  // the last URL given to the image loader
    bool offlinePicture;
    std::optional<std::string> message;
  };
  // A cover state without text leaves the cover hidden, while text that is no URL shows the black
  // cover with no request. The offline state shows a stored picture and ignores its text, and a
  // message state without text still shows the label, empty.
  const Case cases[] = {
      {"none", OTVPlayerEngineState::none, std::nullopt, "none", std::nullopt, false, std::nullopt},
      {"indicator", OTVPlayerEngineState::loadingIndicator, std::nullopt, "indicator", std::nullopt, false,
       std::nullopt},
      {"cover", OTVPlayerEngineState::loadingCover, kCoverUrl, "cover", kCoverUrl, false, std::nullopt},
      {"cover without URL shows nothing", OTVPlayerEngineState::loadingCover, std::nullopt, "none", std::nullopt,
       false, std::nullopt},
      {"cover from text that is no URL is black", OTVPlayerEngineState::loadingCover, "not a url", "cover",
       std::nullopt, false, std::nullopt},
      {"offline ignores its text", OTVPlayerEngineState::offlineCover, "Channel is offline", "cover", std::nullopt,
       true, std::nullopt},
      {"message", OTVPlayerEngineState::message, "Stream is stopped", "message", std::nullopt, false,
       "Stream is stopped"},
      {"message without text", OTVPlayerEngineState::message, std::nullopt, "message", std::nullopt, false,
       std::nullopt},
  };
  // Each case starts from another presentation, so the reset is part of what is tested.
  for (const auto& before : {OTVPlayerEngineState::loadingCover, OTVPlayerEngineState::message,
                             OTVPlayerEngineState::offlineCover, OTVPlayerEngineState::loadingIndicator}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " after " + std::string(otv::caseName(before)));
      // The earlier presentation gets data it accepts, so each case must undo a real cover
      // request, message or picture.
      layer->setState(before, before == OTVPlayerEngineState::message ? "earlier" : kCoverUrl);
      layer->setState(c.state, c.data);
      EXPECT_EQ(shown(), c.shown);
      // The earlier cover state may have asked for kCoverUrl, so nullopt here means the case's
      // state took that request back.
      EXPECT_EQ(lastCoverRequest(), c.coverRequest);
      // Only the offline state leaves an image; an earlier picture is cleared by every other
      // state.
      EXPECT_EQ(layer->fullScreenCoverImageView()->image().has_value(), c.offlinePicture);
      EXPECT_EQ(layer->messageLabel()->text(), c.message);
      EXPECT_EQ(layer->loadingIndicatorView()->isAnimating(), c.state == OTVPlayerEngineState::loadingIndicator);
    }
  }
}

TEST_F(OTVPlayerEngineStateLayerViewTest, LatePictureOfASupersededCoverNeverAppears) {
  layer->setState(OTVPlayerEngineState::loadingCover, kCoverUrl);
  const auto cover = layer->fullScreenCoverImageView();
  // Leaving the cover state makes the view stop wanting the pending picture.
  layer->setState(OTVPlayerEngineState::none);
  // deliver returns false when the view no longer takes a picture, and the image stays empty.
  EXPECT_FALSE(imageLoader->deliver(*cover, platform::ui::Image(nullptr)));
  EXPECT_FALSE(cover->image().has_value());

  // A new request for the same URL takes the next delivery.
  layer->setState(OTVPlayerEngineState::loadingCover, kCoverUrl);
  EXPECT_TRUE(imageLoader->deliver(*cover, platform::ui::Image(nullptr)));
  EXPECT_TRUE(cover->image().has_value());
}

TEST_F(OTVPlayerEngineStateLayerViewTest, MessageLabelIsAsLargeAsItsTextAndCentred) {
  // The test measurer: 7.5 px per character and 18 px per line at 15 points; wrapping at 140 px.
  struct Case {
    Rect layerFrame;
    std::optional<std::string> text;
    Rect label;
  };
  const Case cases[] = {
      {Rect(0, 0, 200, 100), "Stream is stopped", Rect(36.25, 41, 127.5, 18)},
      {Rect(0, 0, 200, 100), "No internet connection", Rect(58.75, 32, 82.5, 36)},  // two lines
      {Rect(0, 0, 200, 20), "No internet connection", Rect(58.75, -8, 82.5, 36)},   // overflows both edges
      {Rect(0, 0, 200, 100), std::nullopt, Rect(100, 50, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or("no text"));
    // The frame is set before setState, and the label is sized and placed without a layout pass.
    layer->setFrame(c.layerFrame);
    layer->setState(OTVPlayerEngineState::message, c.text);
    EXPECT_EQ(layer->messageLabel()->frame(), c.label);
  }
}

TEST_F(OTVPlayerEngineStateLayerViewTest, ResizedLayerKeepsCoverFullIndicatorCentredAndRecentresTheMessage) {
  layer->setState(OTVPlayerEngineState::message, "Stream is stopped");
  layer->setFrame(Rect(0, 0, 400, 300));
  // A layout pass applies the new bounds to the subviews.
  layer->layoutIfNeeded();
  EXPECT_EQ(layer->fullScreenCoverImageView()->frame(), Rect(0, 0, 400, 300));
  // Indicator recentred: (400 - 20) / 2 = 190 and (300 - 20) / 2 = 140.
  EXPECT_EQ(layer->loadingIndicatorView()->frame(), Rect(190, 140, 20, 20));
  // The message keeps its measured size and is recentred: (400 - 127.5) / 2 = 136.25 and (300 -
  // 18) / 2 = 141.
  EXPECT_EQ(layer->messageLabel()->frame(), Rect(136.25, 141, 127.5, 18));
}

TEST_F(OTVPlayerEngineStateLayerViewTest, IndicatorAskedTwiceStartsAgain) {
  layer->setState(OTVPlayerEngineState::loadingIndicator);
  loop->advance(1.5);
  layer->setState(OTVPlayerEngineState::loadingIndicator);
  EXPECT_TRUE(layer->loadingIndicatorView()->isAnimating());
  // The start time moves to the second call's 1.5 s, so asking for the indicator again restarts
  // its animation.
  EXPECT_EQ(layer->loadingIndicatorView()->animationStartTime(), 1.5);
}

TEST(OTVPlayerEngineState, RawValuesRoundTripAndOthersGiveNothing) {
  using otv::fromRawValue;
  // Every raw value from 0 to 4 maps to a state and back; 5 and -1 check both ends of the range.
  for (std::int64_t raw = 0; raw <= 4; ++raw) {
    const auto state = fromRawValue(raw, std::type_identity<OTVPlayerEngineState>{});
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(otv::rawValue(*state), raw);
  }
  EXPECT_EQ(fromRawValue(5, std::type_identity<OTVPlayerEngineState>{}), std::nullopt);
  EXPECT_EQ(fromRawValue(-1, std::type_identity<OTVPlayerEngineState>{}), std::nullopt);
}

}  // namespace
}  // namespace otvtest
