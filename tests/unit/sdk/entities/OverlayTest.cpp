/*
 * Unit tests for the overlay record. They cover how the repeat-interval text becomes seconds,
 * which JSON keys feed which fields, how copying and equality treat the nested poll, hotspot
 * styling and image user, how the type name maps to OTVOverlayType, and what serialize() writes.
 * Each test decodes JSON through decode<OTVOverlay> and compares against expected values, tagging
 * failures with the input text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "support/Json.h"
#include "unit/sdk/entities/EntityTestSupport.h"
#include "Services/API/Entities/OTVOverlay.h"

namespace otvtest {

using namespace otv;
namespace {

using platform::foundation::AnalyticsDictionary;
using platform::foundation::AnalyticsValue;

// goLiveEveryValue is split at colons, and any part that is not a whole number is skipped. The
// last numeric part counts as seconds, the one before as minutes, and every earlier part as hours.
// Worked case: "1:2:3:4" gives 1*3600 + 2*3600 + 3*60 + 4 = 10984. Signs are read, so "1:-30" is
// 60 - 30 = 30. A leading space, a decimal point, a double sign or more than 64 bits makes a part
// not a number.
TEST(OverlayRecord, RepeatIntervalTextBecomesSeconds) {
  // The saturating rows expect exactly the int64 limits converted to double. Products and sums
  // must clamp at those limits rather than wrap, and a single part that is too large is dropped
  // instead of clamped.
  constexpr double kMax = double(std::numeric_limits<std::int64_t>::max());
  constexpr double kMin = double(std::numeric_limits<std::int64_t>::min());
  struct Case {
    const char* json;
    double seconds;
  };
  const std::vector<Case> cases = {
      {R"({})", 0},
      {R"({"goLiveEveryValue": ""})", 0},
      {R"({"goLiveEveryValue": ":"})", 0},
      {R"({"goLiveEveryValue": "90"})", 90},
      {R"({"goLiveEveryValue": "1:30"})", 90},
      {R"({"goLiveEveryValue": "00:05:00"})", 300},
      {R"({"goLiveEveryValue": "01:02:03"})", 3723},
      {R"({"goLiveEveryValue": "1:2:3:4"})", 10984},  // both leading numbers count as hours
      {R"({"goLiveEveryValue": "1:30:"})", 90},       // the empty last part does not move the multiplier
      {R"({"goLiveEveryValue": "30:a"})", 30},
      {R"({"goLiveEveryValue": "a:30"})", 30},
      {R"({"goLiveEveryValue": " 7"})", 0},
      {R"({"goLiveEveryValue": "+7"})", 7},
      {R"({"goLiveEveryValue": "-5"})", -5},
      {R"({"goLiveEveryValue": "1:-30"})", 30},
      {R"({"goLiveEveryValue": "1.5"})", 0},
      {R"({"goLiveEveryValue": "+-5"})", 0},
      {R"({"goLiveEveryValue": "-"})", 0},
      {R"({"goLiveEveryValue": "99999999999999999999"})", 0},       // beyond 64 bits: not a number
      {R"({"goLiveEveryValue": "9223372036854775807:00"})", kMax},  // saturates, no overflow
      {R"({"goLiveEveryValue": "-9223372036854775808:0:0"})", kMin},
      {R"({"goLiveEveryValue": "9223372036854775807:9223372036854775807"})", kMax},
      {R"({"goLiveEveryValue": 90})", 0},  // a number is not a time text
  };
  for (const auto& c : cases) EXPECT_EQ(decode<OTVOverlay>(c.json).goLiveEveryValue, c.seconds) << c.json;
}

// Most fields are read under their own key names. The exceptions: id comes from "id" rather than
// "_id", streamON comes from the live key, and type keeps only the name inside the type object.
TEST(OverlayRecord, DecodesItsKeyTable) {
  const auto overlay = decode<OTVOverlay>(R"({
    "id": "o1", "_id": "ignored", "name": "Banner one", "enabled": true, "live": true, "streamON": false,
    "goLiveEvery": true, "goLiveEveryValue": "00:01:00", "goLiveAt": true, "start": 12.5,
    "stayLiveFor": true, "duration": 30, "user": {"_id": "u1"}, "type": {"name": "Banner", "_id": "t"},
    "data": {"hotspotIndex": 0, "hotspots": [{}]}, "poll": {"_id": "p1"}
  })");
  EXPECT_EQ(overlay.id, "o1");
  EXPECT_EQ(overlay.name, "Banner one");
  EXPECT_TRUE(overlay.enabled && overlay.streamON && overlay.goLiveEvery && overlay.goLiveAt && overlay.stayLiveFor);
  EXPECT_EQ(overlay.goLiveEveryValue, 60);
  EXPECT_EQ(overlay.start, 12.5);
  EXPECT_EQ(overlay.duration, 30);
  EXPECT_EQ(overlay.user->id, "u1");
  EXPECT_EQ(overlay.type, "Banner");
  EXPECT_EQ(overlay.getOverlayType(), OTVOverlayType::banner);
  EXPECT_EQ(overlay.data->hotspots->size(), 1u);
  EXPECT_EQ(overlay.poll->id, "p1");

  // A record with only _id and a streamON key gets neither an id nor streamON, because those
  // fields come from the id and live keys.
  const auto other = decode<OTVOverlay>(R"({"_id": "x", "streamON": true})");
  EXPECT_FALSE(other.id);
  EXPECT_FALSE(other.streamON);
  EXPECT_EQ(decode<OTVOverlay>("{}"), OTVOverlay());
}

// The poll, the hotspot's poll styling and an image's user are kept apart from the record; the
// record is still one value: a copy changes alone, and equal contents compare equal.
TEST(OverlayRecord, CopiesAreDeepAndCompareByContents) {
  // The text has one poll choice, one hotspot with poll styling, and one image carrying a user, so
  // each separately held part can be reached by a row below.
  const char* const text = R"({
    "id": "o1", "poll": {"_id": "p1", "choices": [{"_id": "c1"}]},
    "data": {"hotspots": [{"poll": {"title": {"text": "T"}},
                           "assets": {"images": [{"_id": "a1", "user": {"_id": "u1"}}]}}]}
  })";
  const auto original = decode<OTVOverlay>(text);
  EXPECT_EQ(original, decode<OTVOverlay>(text));

  // Each row changes one nested part. The copy must then differ from the original, while the
  // original still equals a fresh decode; this is checked for copy construction and for copy
  // assignment.
  const struct {
    const char* name;
    std::function<void(OTVOverlay&)> change;
  } rows[] = {
      {"poll", [](OTVOverlay& overlay) { overlay.poll->choices->front().vote = 7; }},
      {"no poll", [](OTVOverlay& overlay) { overlay.poll = std::nullopt; }},
      {"hotspot poll", [](OTVOverlay& overlay) { (*overlay.data->hotspots)[0].poll->titleText = "U"; }},
      {"image user", [](OTVOverlay& overlay) { (*(*overlay.data->hotspots)[0].assets->images)[0].user->id = "u2"; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    OTVOverlay copy = original;
    EXPECT_EQ(copy, original);
    row.change(copy);
    EXPECT_NE(copy, original);
    EXPECT_EQ(original, decode<OTVOverlay>(text));
    // The target is default-constructed first, so the next line exercises copy assignment rather
    // than the copy constructor.
    OTVOverlay assigned;
    assigned = original;
    row.change(assigned);
    EXPECT_EQ(original, decode<OTVOverlay>(text));
  }

  // As for every nested record, only an object sets them.
  for (const char* value : {"null", "5", "\"text\"", "[{}]"}) {
    SCOPED_TRACE(value);
    // The same non-object value goes into all three nested keys. The hotspot and the image still
    // decode, because only their inner keys receive the value.
    const std::string nested = std::string("{\"poll\": ") + value + ", \"data\": {\"hotspots\": [{\"poll\": " + value +
                               ", \"assets\": {\"images\": [{\"user\": " + value + "}]}}]}}";
    const auto overlay = decode<OTVOverlay>(nested);
    EXPECT_FALSE(overlay.poll);
    EXPECT_FALSE((*overlay.data->hotspots)[0].poll);
    EXPECT_FALSE((*(*overlay.data->hotspots)[0].assets->images)[0].user);
  }
}

// The name inside the type object must match exactly, including case and trailing spaces. Any
// other name, an empty type object, or a type given as plain text maps to unknown.
TEST(OverlayRecord, KindIsNamedExactly) {
  struct Case {
    const char* json;
    OTVOverlayType type;
  };
  const std::vector<Case> cases = {
      {R"({})", OTVOverlayType::unknown},
      {R"({"type": {}})", OTVOverlayType::unknown},
      {R"({"type": {"name": "Image"}})", OTVOverlayType::image},
      {R"({"type": {"name": "image"}})", OTVOverlayType::unknown},
      {R"({"type": {"name": "Image "}})", OTVOverlayType::unknown},
      {R"({"type": {"name": "Head-to-Head Poll"}})", OTVOverlayType::headToHeadPoll},
      {R"({"type": {"name": "Twitter Feed"}})", OTVOverlayType::twitter},
      {R"({"type": {"name": "unknown"}})", OTVOverlayType::unknown},
      {R"({"type": "Image"})", OTVOverlayType::unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(decode<OTVOverlay>(c.json).getOverlayType(), c.type) << c.json;
  // The raw text "unknown" converts back to the unknown case, and the first entry of the full type
  // list is image.
  EXPECT_EQ(fromRawValue<OTVOverlayType>("unknown"), OTVOverlayType::unknown);
  EXPECT_EQ(OTVOverlayTypeAllTypes().front(), OTVOverlayType::image);
}

// Both a default record and a decoded one serialize to the same twelve keys. Absent text is
// written as empty strings, numbers as 0.0 and flags as false. The live key is not itself written,
// only its value under streamON. An unmatched type name is still written as its text, and an empty
// user object is written as a default user's dictionary.
TEST(OverlayRecord, SerializesTwelveEntries) {
  const AnalyticsDictionary empty = {
      {"id", ""},          {"name", ""},           {"enabled", false},
      {"streamON", false}, {"goLiveEvery", false}, {"goLiveEveryValue", 0.0},
      {"goLiveAt", false}, {"start", 0.0},         {"stayLiveFor", false},
      {"duration", 0.0},   {"type", ""},           {"user", ""},
  };
  EXPECT_EQ(OTVOverlay().serialize(), empty);

  const auto overlay = decode<OTVOverlay>(
      R"({"id": "o1", "live": true, "goLiveEveryValue": "00:01:00", "type": {"name": "Nope"}, "user": {}})");
  const auto written = overlay.serialize();
  EXPECT_EQ(written.size(), 12u);
  EXPECT_EQ(written.at("id"), AnalyticsValue("o1"));
  EXPECT_EQ(written.at("streamON"), AnalyticsValue(true));
  EXPECT_FALSE(written.contains("live"));
  EXPECT_EQ(written.at("goLiveEveryValue"), AnalyticsValue(60.0));
  EXPECT_EQ(written.at("type"), AnalyticsValue("Nope"));
  EXPECT_EQ(written.at("user"), AnalyticsValue(OTVUser().serialize()));
}

}  // namespace
}  // namespace otvtest
