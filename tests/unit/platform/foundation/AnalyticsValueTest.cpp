/*
 * Checks that analytics values turn into JSON text keeping each kind (text, boolean, number,
 * nested dictionary) and that they compare by kind as well as content. The text from toJsonText is
 * parsed back and also matched against JsonAccess::fromAnalytics, so both routes must agree.
 */
#include "Platform/Foundation/AnalyticsValue.h"

#include <gtest/gtest.h>

#include <limits>

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonAccess.h"
#include "support/Json.h"

namespace otvtest {

namespace {

using platform::foundation::AnalyticsDictionary;
using platform::foundation::AnalyticsValue;

TEST(AnalyticsValue, JsonKeepsEachKindAndNestsDictionaries) {
  const AnalyticsDictionary event = {
      {"text", "a \"quoted\" é"},
      {"flag", true},
      {"off", false},
      {"whole", 100.0},
      {"fraction", 184.3},
      {"empty", ""},
      {"nested", AnalyticsDictionary{{"inner", AnalyticsDictionary{}}, {"n", -1.5}}},
      {"infinite", std::numeric_limits<double>::infinity()},
  };
  const auto json = parseJson(platform::foundation::toJsonText(event));
  EXPECT_TRUE(json["flag"].is_boolean());
  EXPECT_EQ(json["flag"], true);
  EXPECT_TRUE(json["off"].is_boolean());
  EXPECT_TRUE(json["whole"].is_number());
  // 100.0 must come back as the number 100, not as text or a boolean.
  EXPECT_EQ(json["whole"].get<double>(), 100.0);
  EXPECT_EQ(json["fraction"].get<double>(), 184.3);
  EXPECT_EQ(json["text"], "a \"quoted\" é");
  EXPECT_EQ(json["empty"], "");
  EXPECT_TRUE(json["nested"]["inner"].is_object());
  EXPECT_EQ(json["nested"]["n"].get<double>(), -1.5);
  // JSON has no infinity, so the text carries null in its place.
  EXPECT_TRUE(json["infinite"].is_null());
  EXPECT_EQ(platform::foundation::JsonAccess::fromAnalytics(event).dump(), json.dump());
  // An empty dictionary still gives an object, not empty text.
  EXPECT_EQ(platform::foundation::toJsonText({}), "{}");
}

TEST(AnalyticsValue, KindsAreDistinctWhenCompared) {
  EXPECT_NE(AnalyticsValue("true"), AnalyticsValue(true));
  // 0.0 and false stay unequal: a number never matches a boolean.
  EXPECT_NE(AnalyticsValue(0.0), AnalyticsValue(false));
  EXPECT_NE(AnalyticsValue(""), AnalyticsValue(AnalyticsDictionary{}));
  EXPECT_EQ(*AnalyticsValue("x").get<std::string>(), "x");
  // get of the wrong kind gives a null pointer, not a converted value.
  EXPECT_EQ(AnalyticsValue(true).get<double>(), nullptr);
  // A null C string is taken as empty text.
  EXPECT_EQ(AnalyticsValue(static_cast<const char*>(nullptr)), AnalyticsValue(""));
}

}  // namespace

}  // namespace otvtest
