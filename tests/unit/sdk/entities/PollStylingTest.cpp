/*
 * Unit tests for the hotspot poll styling record: flattening nested style keys into fields, colour
 * parsing, the time-limit and state rules, and completing relative image URLs with the asset host.
 * Tests that resolve image URLs install a host with ScopedAssetHost and capture logging with
 * LogCapture. The host lines returned by hostLines are counted, and each relative image adds one.
 * The last test checks the raw values and case lists of the font and state enumerations.
 */
#include <gtest/gtest.h>

#include "Services/API/Entities/OTVOverlayDataHotspotPoll.h"
#include "Services/API/Entities/OTVOverlayDataHotspotPollFont.h"
#include "support/Json.h"
#include "support/ScratchFolder.h"
#include "unit/sdk/entities/EntityTestSupport.h"

namespace otvtest {

using namespace otv;
namespace {

using platform::runtime::LogCapture;
using platform::ui::Color;

// Asset host installed by the image tests. Expected URLs are this prefix joined directly to the
// relative path, with no separator added, so "s.png" becomes the host followed immediately by
// "s.png".
constexpr const char* kStylingHost = "https://assets.example.test";

// An empty object gives the default poll: tint opacity 100, border thickness 0, colours and sides
// absent, and state collapsed. Nothing is logged because no image URL needed completing.
TEST(PollStyling, EmptyObjectGivesDefaultsAndReadsNoSettings) {
  LogCapture log;
  const auto poll = decode<OTVOverlayDataHotspotPoll>("{}");
  EXPECT_EQ(poll, OTVOverlayDataHotspotPoll());
  EXPECT_EQ(poll.buttonsTintOpacity, 100);
  EXPECT_EQ(poll.buttonsBorderThickness, 0);
  EXPECT_FALSE(poll.backgroundColor);
  EXPECT_FALSE(poll.leftentry);
  EXPECT_FALSE(poll.isTimelimitEnabled());
  EXPECT_EQ(poll.getState(), OTVOverlayDataHotspotPollState::collapsed);
  EXPECT_TRUE(log.lines().empty());
}

// Every style key is read from its nested path into a flat field. Sponsor link URLs are kept as
// they arrive, while relative sponsor and side image URLs get the host prefix and absolute ones
// pass through unchanged.
TEST(PollStyling, DecodesEveryKeyAndCompletesImagesInReadOrder) {
  ScopedAssetHost host(kStylingHost);
  LogCapture log;
  const auto poll = decode<OTVOverlayDataHotspotPoll>(R"({
    "state": "expanded",
    "timelimit": {"enable": true, "seconds": 30},
    "primarySponsor": {"show": true, "url": "/relative/link", "image": {"url": "/p.png"}},
    "secondarySponsor": {"show": true, "url": "https://s.example.test", "image": {"url": "s.png"}},
    "background": {"color": "#FF0000", "gradient": true},
    "bodyAndButton": {"color": "00FF00", "family": "Roboto"},
    "buttons": {"border": {"thickness": 2.5, "color": "0000FF", "gradient": true, "roundCorners": true},
                "tint": {"color": "FFFFFF", "opacity": 0}},
    "title": {"text": "Who wins?", "color": "", "size": "18", "family": "Roboto Condensed", "gradient": true},
    "leftentry": {"title": "Left", "image": {"url": "/l.png"}, "votes": 3},
    "rightentry": {"title": "Right", "image": {"url": "https://r.example.test/r.png"}, "votes": 4}
  })");
  EXPECT_EQ(poll.state, "expanded");
  EXPECT_EQ(poll.getState(), OTVOverlayDataHotspotPollState::expanded);
  EXPECT_TRUE(poll.isTimelimitEnabled());
  EXPECT_EQ(poll.timelimitSeconds, 30);
  EXPECT_TRUE(poll.primarySponsorShow);
  EXPECT_EQ(poll.primarySponsorUrl, "/relative/link");  // links stay as they arrive
  EXPECT_EQ(poll.primarySponsorImageUrl, std::string(kStylingHost) + "/p.png");
  EXPECT_EQ(poll.secondarySponsorUrl, "https://s.example.test");
  EXPECT_EQ(poll.secondarySponsorImageUrl, std::string(kStylingHost) + "s.png");
  // Six hex digits are read with or without a leading #, each pair scaled to the 0..1 range with
  // alpha 1. For example, FF0000 gives (1, 0, 0, 1).
  EXPECT_EQ(poll.backgroundColor, Color(1, 0, 0, 1));
  EXPECT_TRUE(poll.backgroundGradientEnable);
  EXPECT_EQ(poll.bodyAndButtonColor, Color(0, 1, 0, 1));
  EXPECT_EQ(poll.bodyAndButtonFamily, "Roboto");
  EXPECT_EQ(poll.buttonsBorderThickness, 2.5);
  EXPECT_EQ(poll.buttonsBorderColor, Color(0, 0, 1, 1));
  EXPECT_TRUE(poll.buttonsBorderGradientEnable);
  EXPECT_TRUE(poll.buttonsBorderRoundCornersEnable);
  EXPECT_EQ(poll.buttonsTintColor, Color(1, 1, 1, 1));
  EXPECT_EQ(poll.buttonsTintOpacity, 0);
  EXPECT_EQ(poll.titleText, "Who wins?");
  EXPECT_EQ(poll.titleColor, Color(0, 0, 0, 1));  // empty text: opaque black, not absent
  EXPECT_EQ(poll.titleSize, "18");
  EXPECT_EQ(poll.titleFamily, "Roboto Condensed");
  EXPECT_TRUE(poll.titleGradientEnable);
  ASSERT_TRUE(poll.leftentry && poll.rightentry);
  EXPECT_EQ(poll.leftentry->title, "Left");
  EXPECT_EQ(poll.leftentry->imageUrl, std::string(kStylingHost) + "/l.png");
  EXPECT_EQ(poll.leftentry->votes, 3);
  EXPECT_EQ(poll.rightentry->title, "Right");
  EXPECT_EQ(poll.rightentry->imageUrl, "https://r.example.test/r.png");
  EXPECT_EQ(poll.rightentry->votes, 4);

  const auto lines = hostLines(log);
  ASSERT_EQ(lines.size(), 3u);  // primary sponsor, secondary sponsor, left side (the right one is absolute)
  // Every line counted by hostLines must end with the installed host, so a line logged with
  // another host or a different text layout fails here.
  for (const auto& line : lines) EXPECT_TRUE(line.ends_with(kStylingHost)) << line;
}

// All four images are relative, so four host lines are expected, one for each completed URL, and
// each side still gets the prefix joined directly to its path.
TEST(PollStyling, EveryRelativeImageWritesOneHostLine) {
  ScopedAssetHost host(kStylingHost);
  LogCapture log;
  const auto poll = decode<OTVOverlayDataHotspotPoll>(
      R"({"leftentry": {"image": {"url": "l.png"}}, "rightentry": {"image": {"url": "r.png"}},
          "primarySponsor": {"image": {"url": "p.png"}}, "secondarySponsor": {"image": {"url": "s.png"}}})");
  EXPECT_EQ(hostLines(log).size(), 4u);
  EXPECT_EQ(poll.rightentry->imageUrl, std::string(kStylingHost) + "r.png");
  EXPECT_EQ(poll.leftentry->imageUrl, std::string(kStylingHost) + "l.png");
}

// A colour field is set whenever its key holds text, even text that does not parse; empty or
// unreadable text gives opaque black. A numeric value or a missing key leaves the field absent.
TEST(PollStyling, ColoursArePresentExactlyWhenTheirKeyHoldsText) {
  struct Case {
    const char* json;
    std::optional<Color> expected;
  };
  const std::vector<Case> cases = {
      {R"({"background": {"color": "FF0000"}})", Color(1, 0, 0, 1)},
      {R"({"background": {"color": "#FF0000"}})", Color(1, 0, 0, 1)},
      {R"({"background": {"color": ""}})", Color(0, 0, 0, 1)},
      {R"({"background": {"color": "zz"}})", Color(0, 0, 0, 1)},
      {R"({"background": {"color": 16711680}})", std::nullopt},
      {R"({"background": {"gradient": true}})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode<OTVOverlayDataHotspotPoll>(c.json).backgroundColor, c.expected) << c.json;
}

// The time limit counts as enabled only when enable is true and seconds is above zero. A missing
// enable key counts as not enabled.
TEST(PollStyling, TimeLimitStateAndOpacityRules) {
  struct TimeLimit {
    const char* json;
    bool enabled;
  };
  for (const auto& c : std::vector<TimeLimit>{
           {R"({"timelimit": {"enable": true, "seconds": 30}})", true},
           {R"({"timelimit": {"enable": true, "seconds": 0}})", false},
           {R"({"timelimit": {"enable": true, "seconds": -5}})", false},
           {R"({"timelimit": {"enable": false, "seconds": 30}})", false},
           {R"({"timelimit": {"seconds": 30}})", false},
       }) {
    EXPECT_EQ(decode<OTVOverlayDataHotspotPoll>(c.json).isTimelimitEnabled(), c.enabled) << c.json;
  }
  struct State {
    const char* json;
    OTVOverlayDataHotspotPollState state;
  };
  // The state text must match a raw value exactly, including case. Anything else, or no state key,
  // falls back to collapsed.
  for (const auto& c : std::vector<State>{
           {R"({"state": "expanded"})", OTVOverlayDataHotspotPollState::expanded},
           {R"({"state": "result"})", OTVOverlayDataHotspotPollState::result},
           {R"({"state": "Expanded"})", OTVOverlayDataHotspotPollState::collapsed},
           {R"({"state": "EXPANDED"})", OTVOverlayDataHotspotPollState::collapsed},
           {R"({"state": "other"})", OTVOverlayDataHotspotPollState::collapsed},
           {R"({})", OTVOverlayDataHotspotPollState::collapsed},
       }) {
    EXPECT_EQ(decode<OTVOverlayDataHotspotPoll>(c.json).getState(), c.state) << c.json;
  }
  // Tint opacity keeps an explicit 0 and stays at 100 when the buttons record has no tint object.
  EXPECT_EQ(decode<OTVOverlayDataHotspotPoll>(R"({"buttons": {"tint": {"opacity": 0}}})").buttonsTintOpacity, 0);
  EXPECT_EQ(decode<OTVOverlayDataHotspotPoll>(R"({"buttons": {"border": {}}})").buttonsTintOpacity, 100);
}

// Each side is decoded only when its own key is present, and an empty side equals a default entry.
// An image object without a url, or no image key at all, leaves imageUrl absent.
TEST(PollStyling, SidesDecodeOnTheirOwn) {
  ScopedAssetHost host(kStylingHost);
  const auto poll = decode<OTVOverlayDataHotspotPoll>(R"({"rightentry": {"title": "R"}, "leftentry": {}})");
  EXPECT_EQ(poll.leftentry, OTVOverlayDataHotspotPollEntry());
  EXPECT_EQ(poll.rightentry->title, "R");
  EXPECT_FALSE(decode<OTVOverlayDataHotspotPoll>(R"({"rightentry": {}})").leftentry);
  EXPECT_FALSE(decode<OTVOverlayDataHotspotPollEntry>(R"({"image": {}})").imageUrl);
  EXPECT_FALSE(decode<OTVOverlayDataHotspotPollEntry>(R"({"votes": 2})").imageUrl);
}

// Font raw values are matched case-sensitively, so a lower-case name gives no font.
// robotoCondensed is the second entry of the font list, and the states are listed in the order
// collapsed, expanded, result.
TEST(PollEnumerations, RawValuesAndCaseLists) {
  EXPECT_EQ(fromRawValue<OTVOverlayDataHotspotPollFont>("Roboto Condensed"),
            OTVOverlayDataHotspotPollFont::robotoCondensed);
  EXPECT_EQ(fromRawValue<OTVOverlayDataHotspotPollFont>("roboto"), std::nullopt);
  EXPECT_EQ(rawValue(OTVOverlayDataHotspotPollFont::roboto), "Roboto");
  EXPECT_EQ(OTVOverlayDataHotspotPollFontAllFonts()[1], OTVOverlayDataHotspotPollFont::robotoCondensed);
  const auto& states = OTVOverlayDataHotspotPollStateAllStates();
  EXPECT_EQ(std::vector(states.begin(), states.end()),
            (std::vector{OTVOverlayDataHotspotPollState::collapsed, OTVOverlayDataHotspotPollState::expanded,
                         OTVOverlayDataHotspotPollState::result}));
}

}  // namespace
}  // namespace otvtest
