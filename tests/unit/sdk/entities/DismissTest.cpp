#include "Services/API/Entities/OTVBannerOverlayDataHotspotDismiss.h"

#include <gtest/gtest.h>

#include "support/Json.h"

namespace otvtest {

namespace {

using otv::OTVBannerOverlayDataHotspotDismiss;
using Position = otv::OTVBannerOverlayDataHotspotDismissPosition;
using Stradling = otv::OTVBannerOverlayDataHotspotDismissStradling;
using Style = otv::OTVBannerOverlayDataHotspotDismissStyle;
using platform::foundation::fromRawValue;

template <class E>
void expectRoundTrips(const std::vector<std::pair<E, std::string>>& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& [value, raw] = table[i];
    EXPECT_EQ(otv::rawValue(value), raw);
    EXPECT_EQ(fromRawValue<E>(raw), value) << raw;
    EXPECT_EQ(static_cast<std::size_t>(value), i) << raw;
    EXPECT_EQ(std::hash<E>{}(value), std::hash<std::int64_t>{}(static_cast<std::int64_t>(i))) << raw;
  }
}

TEST(OTVBannerOverlayDataHotspotDismiss, EveryCaseRoundTripsThroughItsRawValue) {
  expectRoundTrips<Position>({{Position::centerTop, "center_top"},
                              {Position::rightTop, "right_top"},
                              {Position::rightMiddle, "right_middle"},
                              {Position::rightBottom, "right_bottom"},
                              {Position::centerBottom, "center_bottom"},
                              {Position::leftBottom, "left_bottom"},
                              {Position::leftMiddle, "left_middle"},
                              {Position::leftTop, "left_top"}});
  expectRoundTrips<Stradling>({{Stradling::default1, "default"},
                               {Stradling::inside, "inside"},
                               {Stradling::outsideHorizontal, "outside_horizontal"},
                               {Stradling::outsideVertical, "outside_vertical"}});
  expectRoundTrips<Style>({{Style::icon, "icon"}, {Style::iconWithText, "icon_with_text"}});
}

TEST(OTVBannerOverlayDataHotspotDismiss, NearMissesNameNoCaseAndLeaveOnlyTheirOwnFieldAbsent) {
  struct Case {
    std::string member;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"stradling", "Default"},   {"stradling", "DEFAULT"},    {"stradling", "default1"},
      {"position", "center-top"}, {"position", "top_center"},  {"position", " center_top"},
      {"position", "centerTop"},  {"style", "icon with text"}, {"style", "iconWithText"},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> members = {
        {"position", "\"left_bottom\""}, {"stradling", "\"inside\""}, {"style", "\"icon\""}};
    members[c.member] = "\"" + c.text + "\"";
    const OTVBannerOverlayDataHotspotDismiss dismiss(jsonObject(R"({"enable": true, "position": )" + members["position"] +
                                                          R"(, "stradling": )" + members["stradling"] +
                                                          R"(, "style": )" + members["style"] + "}"));
    SCOPED_TRACE(c.member + "=" + c.text);
    EXPECT_TRUE(dismiss.enable);
    EXPECT_EQ(dismiss.position, c.member == "position" ? std::nullopt : std::optional(Position::leftBottom));
    EXPECT_EQ(dismiss.stradling, c.member == "stradling" ? std::nullopt : std::optional(Stradling::inside));
    EXPECT_EQ(dismiss.style, c.member == "style" ? std::nullopt : std::optional(Style::icon));
  }
}

TEST(OTVBannerOverlayDataHotspotDismiss, EmptyObjectAndDisabledButtonKeepTheirSettings) {
  EXPECT_EQ(OTVBannerOverlayDataHotspotDismiss(jsonObject("{}")), OTVBannerOverlayDataHotspotDismiss());
  const OTVBannerOverlayDataHotspotDismiss disabled(
      jsonObject(R"({"enable": false, "position": "center_bottom", "stradling": "default", "style": "icon_with_text"})"));
  EXPECT_FALSE(disabled.enable);
  EXPECT_EQ(disabled.position, Position::centerBottom);
  EXPECT_EQ(disabled.stradling, Stradling::default1);
  EXPECT_EQ(disabled.style, Style::iconWithText);
  EXPECT_FALSE(OTVBannerOverlayDataHotspotDismiss(jsonObject(R"({"enable": "true"})")).enable);
}

}  // namespace

}  // namespace otvtest
