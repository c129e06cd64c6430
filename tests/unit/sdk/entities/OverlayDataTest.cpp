/*
 * Unit tests that decode JSON text into the overlay-data records and check each resulting field:
 * the hotspot, its properties, its assets, and the overlay data with its hotspot list and
 * container. Table-driven tests run every case through decode<T> and attach the case's JSON to
 * each failing expectation, so the output names the broken row. The cases fix the defaults for
 * absent keys, whole-number geometry, an opacity that starts at 100, and the difference between an
 * absent list and an empty one. They also show that defaultHotspot() checks the stored index
 * against the list only when it is called.
 */
#include <gtest/gtest.h>

#include "support/Json.h"
#include "unit/sdk/entities/EntityTestSupport.h"
#include "Services/API/Entities/OTVOverlayData.h"

namespace otvtest {

using namespace otv;
namespace {

using platform::ui::Point;
using platform::ui::Size;

// Position and size default to zero, and each coordinate is read on its own. The second row
// therefore sets left to 25 and leaves top at 0.
TEST(OverlayData, HotspotGeometryComesFromWholeNumbers) {
  struct Case {
    const char* json;
    Point position;
    Size size;
  };
  const std::vector<Case> cases = {
      {R"({})", {0, 0}, {0, 0}},
      {R"({"position": {"left": 25}})", {25, 0}, {0, 0}},
      {R"({"position": {"left": 10, "top": 80}, "size": {"width": 50, "height": 20}})", {10, 80}, {50, 20}},
      {R"({"size": {"height": 7}})", {0, 0}, {0, 7}},
      {R"({"position": {"left": 12.9, "top": "5"}})", {12, 0}, {0, 0}},  // fractions truncate; text is no number
  };
  for (const auto& c : cases) {
    // Only the geometry is compared here, so the other hotspot fields may hold anything.
    const auto hotspot = decode<OTVOverlayDataHotspot>(c.json);
    EXPECT_EQ(hotspot.position, c.position) << c.json;
    EXPECT_EQ(hotspot.size, c.size) << c.json;
  }
}

// A properties record that is present but empty gets opacity 100, while an explicit 0 is kept.
// With no properties key at all, the optional stays empty.
TEST(OverlayData, PropertiesOpacityStartsAtAHundred) {
  struct Case {
    const char* json;
    std::optional<std::int64_t> opacity;
  };
  const std::vector<Case> cases = {
      {R"({"properties": {}})", 100},
      {R"({"properties": {"opacity": 0}})", 0},
      {R"({"properties": {"opacity": 40}})", 40},
      {R"({})", std::nullopt},  // no properties record at all
  };
  for (const auto& c : cases) {
    const auto hotspot = decode<OTVOverlayDataHotspot>(c.json);
    // Presence is compared first, so the dereference below runs only when a properties record was
    // actually decoded.
    EXPECT_EQ(hotspot.properties.has_value(), c.opacity.has_value()) << c.json;
    if (hotspot.properties) {
      EXPECT_EQ(hotspot.properties->opacity, *c.opacity) << c.json;
    }
  }
  // Decoding the properties record on its own shows that the text fields pass through unchanged
  // and that opacity still defaults to 100 when its key is missing.
  const auto properties = decode<OTVOverlayDataHotspotProperties>(
      R"({"href": "/go", "behaviourOnEnter": "fadeIn", "behaviourOnClick": "none", "behaviourOnExit": "fadeOut"})");
  EXPECT_EQ(properties.href, "/go");
  EXPECT_EQ(properties.opacity, 100);
  EXPECT_EQ(properties.behaviourOnEnter, "fadeIn");
  EXPECT_EQ(properties.behaviourOnClick, "none");
  EXPECT_EQ(properties.behaviourOnExit, "fadeOut");
}

// Every list keeps each element, even an empty object. An empty array gives a present but empty
// list, and a missing key leaves the list absent.
TEST(OverlayData, AssetsKeepTheirLists) {
  const auto assets = decode<OTVOverlayDataHotspotAssets>(R"({
    "audio": [{"url": "a.mp3"}, {}],
    "videos": [],
    "images": [{"_id": "i1", "id": "ignored", "name": "n", "fileName": "f.png", "type": "image/png",
                "url": "relative/f.png", "user": {"_id": "u1"}},
               {"id": "only-id"}]
  })");
  EXPECT_EQ(assets.audio->size(), 2u);
  EXPECT_TRUE(assets.videos && assets.videos->empty());
  ASSERT_EQ(assets.images->size(), 2u);
  // The identifier is read from _id and the id key beside it is ignored. The second image has only
  // id, so it ends with no identifier.
  const auto& first = (*assets.images)[0];
  EXPECT_EQ(first.id, "i1");
  EXPECT_EQ(first.name, "n");
  EXPECT_EQ(first.fileName, "f.png");
  EXPECT_EQ(first.type, "image/png");
  EXPECT_EQ(first.url, "relative/f.png");  // no asset host
  EXPECT_EQ(first.user->id, "u1");
  EXPECT_FALSE((*assets.images)[1].id);
  EXPECT_FALSE(decode<OTVOverlayDataHotspotAssets>("{}").images);
}

// hotspotIndex defaults to 0 and is stored as given, even when negative or past the end.
// defaultHotspot() returns null instead of indexing out of range: index 2 with two hotspots, -1,
// an empty list and a missing list all give null.
TEST(OverlayData, HotspotIndexIsKeptAndCheckedOnUse) {
  struct Case {
    const char* json;
    std::int64_t index;
    const char* defaultHref;  // null: no default hotspot
  };
  const std::vector<Case> cases = {
      {R"({"hotspots": [{"properties": {"href": "a"}}, {"properties": {"href": "b"}}]})", 0, "a"},
      {R"({"hotspotIndex": 1, "hotspots": [{"properties": {"href": "a"}}, {"properties": {"href": "b"}}]})", 1, "b"},
      {R"({"hotspotIndex": 2, "hotspots": [{}, {}]})", 2, nullptr},
      {R"({"hotspotIndex": -1, "hotspots": [{}]})", -1, nullptr},
      {R"({"hotspotIndex": 0, "hotspots": []})", 0, nullptr},
      {R"({"hotspotIndex": 0})", 0, nullptr},
  };
  for (const auto& c : cases) {
    const auto data = decode<OTVOverlayData>(c.json);
    EXPECT_EQ(data.hotspotIndex, c.index) << c.json;
    const auto* hotspot = data.defaultHotspot();
    EXPECT_EQ(hotspot != nullptr, c.defaultHref != nullptr) << c.json;
    // Hrefs are compared only when both sides agree a hotspot exists, so a wrong null result is
    // reported by the expectation above rather than dereferenced here.
    if (hotspot && c.defaultHref) {
      EXPECT_EQ(hotspot->properties->href, c.defaultHref);
    }
  }
  // An empty hotspots array counts as present, unlike a missing key. An empty container object
  // decodes to a default OTVContainer.
  EXPECT_TRUE(decode<OTVOverlayData>(R"({"hotspots": []})").hotspots);
  EXPECT_FALSE(decode<OTVOverlayData>(R"({})").hotspots);
  EXPECT_EQ(decode<OTVOverlayData>(R"({"container": {}})").container, OTVContainer());
  const auto sized = decode<OTVOverlayData>(R"({"container": {"width": 1920, "height": 1080}})");
  EXPECT_EQ(sized.container->width, 1920);
  EXPECT_EQ(sized.container->height, 1080);
}

// Each nested record is decoded from its own object. An empty assets object equals a default
// assets value, and the poll's nested title text lands in the flat titleText field.
TEST(OverlayData, NestedRecordsOfTheHotspot) {
  const auto hotspot =
      decode<OTVOverlayDataHotspot>(R"({"dismiss": {"enable": true}, "assets": {}, "poll": {"title": {"text": "T"}}})");
  EXPECT_TRUE(hotspot.dismiss && hotspot.dismiss->enable);
  EXPECT_EQ(hotspot.assets, OTVOverlayDataHotspotAssets());
  EXPECT_EQ(hotspot.poll->titleText, "T");
  // An empty object yields a hotspot equal to a default-constructed one, so no field gets a
  // non-default value from missing keys.
  EXPECT_EQ(decode<OTVOverlayDataHotspot>("{}"), OTVOverlayDataHotspot());
}

}  // namespace
}  // namespace otvtest
