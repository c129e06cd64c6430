#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Json.h"
#include "Platform/Render/Renderer.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/SendTap.h"
#include "unit/sdk/hostile/HostileInputFixture.h"

namespace otvtest {
namespace {

using json = platform::foundation::Json;

const std::string kOverlays = "channels/c1/overlays/";

/// A record of each kind the engine draws, every field filled, shown at once and for a while.
json imageRecord() {
  json record = imageOverlayJson("h", "https://links.test/h");
  record["user"] = {{"_id", "u1"}};
  record["data"]["container"] = {{"width", 1280}, {"height", 720}};
  record["data"]["hotspots"][0]["properties"]["behaviourOnEnter"] = "fadeIn";
  record["data"]["hotspots"][0]["properties"]["behaviourOnExit"] = "fadeOut";
  record["data"]["hotspots"][0]["assets"]["images"][0]["name"] = "picture";
  // Every part of the schedule on, so the times it holds are used.
  record["goLiveAt"] = true;
  record["start"] = 0;
  record["stayLiveFor"] = true;
  record["duration"] = 3600;
  record["goLiveEvery"] = true;
  record["goLiveEveryValue"] = "00:00:10";
  return record;
}

json bannerRecord() {
  json record = imageRecord();
  record["type"] = {{"name", "Banner"}};
  record["data"]["hotspots"][0]["dismiss"] = {
      {"enable", true}, {"position", "right_top"}, {"stradling", "inside"}, {"style", "icon_with_text"}};
  return record;
}

json pollRecord() {
  json record = imageRecord();
  record["type"] = {{"name", "Head-to-Head Poll"}};
  record["data"]["hotspots"][0]["size"] = {{"width", 60}, {"height", 40}};
  record["data"]["hotspots"][0]["poll"] = {
      {"state", "expanded"},
      {"timelimit", {{"enable", true}, {"seconds", 30}}},
      {"primarySponsor", {{"show", true}, {"url", "https://sponsor.test/1"}, {"image", {{"url", "/p.png"}}}}},
      {"secondarySponsor", {{"show", true}, {"url", "https://sponsor.test/2"}, {"image", {{"url", "/s.png"}}}}},
      {"background", {{"color", "#203040"}, {"gradient", true}}},
      {"bodyAndButton", {{"color", "#FFFFFF"}, {"family", "Roboto"}}},
      {"buttons",
       {{"border", {{"thickness", 2}, {"color", "#FF0000"}, {"gradient", true}, {"roundCorners", true}}},
        {"tint", {{"color", "#000000"}, {"opacity", 50}}}}},
      {"title", {{"text", "Who wins?"}, {"color", "#FFFF00"}, {"size", "18"}, {"family", "Roboto Condensed"}, {"gradient", true}}},
      {"leftentry", {{"title", "Left"}, {"image", {{"url", "/l.png"}}}, {"votes", 3}}},
      {"rightentry", {{"title", "Right"}, {"image", {{"url", "/r.png"}}}, {"votes", 4}}},
  };
  record["poll"] = {{"_id", "p1"},
                    {"name", "Poll"},
                    {"question", "Who wins?"},
                    {"active", true},
                    {"choices", {{{"_id", "c1"}, {"text", "Left"}, {"vote", 3}, {"totalVotes", 3}},
                                 {{"_id", "c2"}, {"text", "Right"}, {"vote", 4}, {"totalVotes", 4}}}}};
  return record;
}

struct Kind {
  std::string name;
  std::function<json()> record;
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {{"image", imageRecord}, {"banner", bannerRecord}, {"poll", pollRecord}};
  return all;
}

// Every field of the records above by where it lies, grouped by what it holds.
const std::vector<std::string> kTexts = {
    "/id", "/name", "/type/name", "/user/_id", "/goLiveEveryValue",
    "/data/hotspots/0/properties/href", "/data/hotspots/0/properties/behaviourOnEnter",
    "/data/hotspots/0/properties/behaviourOnExit", "/data/hotspots/0/properties/behaviourOnClick",
    "/data/hotspots/0/assets/images/0/url", "/data/hotspots/0/assets/images/0/name"};
const std::vector<std::string> kBannerTexts = {"/data/hotspots/0/dismiss/position", "/data/hotspots/0/dismiss/stradling",
                                               "/data/hotspots/0/dismiss/style"};
const std::vector<std::string> kPollTexts = {
    "/data/hotspots/0/poll/state", "/data/hotspots/0/poll/primarySponsor/url",
    "/data/hotspots/0/poll/primarySponsor/image/url", "/data/hotspots/0/poll/secondarySponsor/url",
    "/data/hotspots/0/poll/secondarySponsor/image/url", "/data/hotspots/0/poll/bodyAndButton/family",
    "/data/hotspots/0/poll/title/text", "/data/hotspots/0/poll/title/size", "/data/hotspots/0/poll/title/family",
    "/data/hotspots/0/poll/leftentry/title", "/data/hotspots/0/poll/leftentry/image/url",
    "/data/hotspots/0/poll/rightentry/title", "/data/hotspots/0/poll/rightentry/image/url", "/poll/_id", "/poll/name",
    "/poll/question", "/poll/choices/0/_id", "/poll/choices/0/text", "/poll/choices/1/_id"};
const std::vector<std::string> kPollColours = {
    "/data/hotspots/0/poll/background/color", "/data/hotspots/0/poll/bodyAndButton/color",
    "/data/hotspots/0/poll/buttons/border/color", "/data/hotspots/0/poll/buttons/tint/color",
    "/data/hotspots/0/poll/title/color"};
const std::vector<std::string> kNumbers = {
    "/start", "/duration", "/data/hotspotIndex", "/data/container/width", "/data/container/height",
    "/data/hotspots/0/position/left", "/data/hotspots/0/position/top", "/data/hotspots/0/size/width",
    "/data/hotspots/0/size/height", "/data/hotspots/0/properties/opacity"};
const std::vector<std::string> kPollNumbers = {
    "/data/hotspots/0/poll/timelimit/seconds", "/data/hotspots/0/poll/buttons/border/thickness",
    "/data/hotspots/0/poll/buttons/tint/opacity", "/data/hotspots/0/poll/leftentry/votes",
    "/data/hotspots/0/poll/rightentry/votes", "/poll/choices/0/vote", "/poll/choices/0/totalVotes",
    "/poll/choices/1/totalVotes"};
const std::vector<std::string> kObjects = {
    "", "/data", "/data/hotspots", "/data/hotspots/0", "/data/hotspots/0/position", "/data/hotspots/0/size",
    "/data/hotspots/0/properties", "/data/hotspots/0/assets", "/data/hotspots/0/assets/images",
    "/data/hotspots/0/dismiss", "/data/hotspots/0/poll", "/data/hotspots/0/poll/leftentry",
    "/data/hotspots/0/poll/title", "/poll", "/poll/choices", "/poll/choices/0", "/type", "/user"};

// Numbers as they may arrive on the wire: at and past every limit of a double and of a 64-bit
// integer, the smallest ones, negative ones.
const std::vector<std::string> kNumberTexts = {
    "1e308", "-1e308", "1e999", "-1e999", "9223372036854775807", "-9223372036854775808", "18446744073709551616",
    "4.9e-324", "-1", "-0.5"};
// What stands where a value of another type was expected.
const std::vector<std::string> kWrongTypes = {"\"x\"", "1.5", "true", "[]", "{}", "[[[]]]"};
// Colours that are not colours, and hex digits past any number.
const std::vector<std::string> kColourTexts = {"\"#\"", "\"#GGGGGG\"", "\"-1\"", "\"#" + std::string(4096, 'F') + "\"",
                                               "\"0x\u00E9\u00E9\u00E9\""};
// Repeat intervals as the time text they are written in.
const std::vector<std::string> kTimeTexts = {"\"99999999999999999999:99:99\"", "\"-1:-1:-1\"", "\"9223372036854775807\"",
                                             "\"1e308\"", "\"::::\"", "\"" + std::string(100000, '9') + "\""};

/// `value` (a JSON text, which need not be one a serializer writes) at `pointer` in `record`.
std::string withValue(json record, const std::string& pointer, const std::string& value) {
  if (pointer.empty()) return value;
  const std::string marker = "@@hostile@@";
  record[json::json_pointer(pointer)] = marker;
  std::string text = record.dump();
  const std::string quoted = "\"" + marker + "\"";
  text.replace(text.find(quoted), quoted.size(), value);
  return text;
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

/// One record the broadcaster writes, as the JSON text the database holds.
struct Row {
  std::string what;
  std::string recordText;
  /// Sent to the client as a server would push it, without being stored: for values no server
  /// stores (deeper than any takes).
  bool pushedOnly = false;
};

std::vector<Row> hostileRows() {
  const std::string megabyte = json(hostileText()).dump();
  std::vector<Row> rows;
  for (const Kind& kind : kinds()) {
    const json record = kind.record();
    auto add = [&](const std::vector<std::string>& pointers, const std::vector<std::string>& values, const std::string& label) {
      for (const auto& pointer : pointers) {
        for (const auto& value : values) {
          rows.push_back({kind.name + " " + pointer + " = " + (label.empty() ? value.substr(0, 24) : label),
                          withValue(record, pointer, value)});
        }
      }
    };
    std::vector<std::string> texts = kTexts;
    if (kind.name == "banner") texts.insert(texts.end(), kBannerTexts.begin(), kBannerTexts.end());
    if (kind.name == "poll") texts.insert(texts.end(), kPollTexts.begin(), kPollTexts.end());
    std::vector<std::string> numbers = kNumbers;
    if (kind.name == "poll") numbers.insert(numbers.end(), kPollNumbers.begin(), kPollNumbers.end());

    add(texts, {megabyte}, "1 MB text");
    add(texts, {"1", "{}", "[\"a\"]", "null", "\"\""}, "");
    add(numbers, kNumberTexts, "");
    add(numbers, kWrongTypes, "");
    add(kObjects, kWrongTypes, "");
    add({"/goLiveEveryValue"}, kTimeTexts, "");
    if (kind.name == "poll") {
      add(kPollColours, kColourTexts, "");
      add(kPollColours, {megabyte}, "1 MB text");
    }

    // Nesting just inside and far past the depth any decoder takes, in a field and beside them.
    const std::vector<std::string> deepPointers = {"/data/hotspots/0/size", "/extra", "/data/hotspots/0/poll/title/text"};
    add(deepPointers, {nested(500)}, "nested 500 deep");
    for (const auto& pointer : deepPointers) {
      rows.push_back({kind.name + " " + pointer + " = nested 100000 deep", withValue(record, pointer, nested(100000)), true});
    }
    // Wide: many hotspots, images, choices and unknown keys, each within a message's limit.
    json wide = record;
    wide["data"]["hotspots"] = json::array();
    for (int i = 0; i < 39999; ++i) wide["data"]["hotspots"].push_back({{"size", {{"width", 1}}}});
    wide["data"]["hotspots"].push_back(record["data"]["hotspots"][0]);
    wide["data"]["hotspotIndex"] = 39999;
    rows.push_back({kind.name + " 40000 hotspots, the last one shown", wide.dump(), false});
    wide = record;
    for (int i = 0; i < 50000; ++i) wide["data"]["hotspots"][0]["assets"]["images"].push_back({{"url", "/i.png"}});
    rows.push_back({kind.name + " 50000 images", wide.dump(), false});
    wide = record;
    for (int i = 0; i < 50000; ++i) wide["poll"]["choices"].push_back({{"_id", std::to_string(i)}});
    rows.push_back({kind.name + " 50000 poll choices", wide.dump(), false});
    wide = record;
    // Added in key order: "k10" comes before "k2", and an object takes keys in order cheaply.
    std::vector<std::pair<std::string, int>> unknown;
    for (int i = 0; i < 50000; ++i) unknown.emplace_back("k" + std::to_string(i), i);
    std::sort(unknown.begin(), unknown.end());
    for (const auto& [key, i] : unknown) wide[key] = i;
    rows.push_back({kind.name + " 50000 unknown keys", wide.dump()});
  }
  // Records that are no object at all.
  for (const auto& value : kWrongTypes) rows.push_back({"record = " + value, value});
  return rows;
}

// The broadcaster's records reach the overlay engine through the database: whatever they hold,
// the engine shows what it can, takes taps, draws, lets the record go when it is removed, and shows
// the next sane record as usual; no step holds the host's loop past the budget.
class HostileRecordsTest : public HostileFeedFixture {
 protected:
  /// Has the server send `text` for `key` as a change, without storing it.
  void push(const std::string& key, const std::string& text) {
    const std::string message =
        R"({"t":"d","d":{"a":"d","b":{"p":")" + kOverlays + key + R"(","d":)" + text + "}}}";
    env.databaseServer().network().latest()->deliver(message);
  }
  /// Writes `text` at `key` (or pushes it), then plays two seconds of the timeline: every image
  /// arrives, taps land across the player and the picture is drawn. Each step is measured.
  void live(const std::string& key, const std::string& text, LongestStep& clock, bool pushedOnly = false) {
    // The server's own work is no part of the client's step.
    if (pushedOnly) {
      push(key, text);
    } else {
      env.databaseServer().set(kOverlays + key, text);
    }
    clock.measureTurns(env.loop());
    clock.measure([&] { settle(); });
    clock.measure([&] { env.loop().advance(1.0); });
    clock.measure([&] {
      for (const auto& request : env.images().requests()) {
        if (auto view = request.view.lock()) env.images().deliver(*view, picture_);
      }
      settle();
    });
    for (double share : {0.2, 0.5, 0.8}) {
      clock.measure([&] {
        platform::ui::sendTap(*container, {share * 640, share * 360});
        settle();
      });
    }
    clock.measure([&] { env.loop().advance(1.0); });
    clock.measure([&] {
      container->layoutIfNeeded();
      EXPECT_TRUE(platform::render::Renderer::render(*container, 640, 360));
    });
  }
  void remove(const std::string& key, LongestStep& clock, bool pushedOnly = false) {
    if (pushedOnly) {
      push(key, "null");
    } else {
      env.databaseServer().set(kOverlays + key, "null");
    }
    clock.measureTurns(env.loop());
    clock.measure([&] { settle(); });
    clock.measure([&] { env.loop().advance(1.0); });
  }

 private:
  platform::ui::Image picture_ = [] {
    const double locations[] = {0, 1};
    const platform::ui::Rgba colors[] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    return *platform::ui::Image::verticalGradient(8, 8, locations, colors);
  }();
};

TEST_F(HostileRecordsTest, EveryHostileRecordLeavesTheEngineWorkingAndTheLoopFree) {
  const std::string sane = imageOverlayJson("sane").dump();
  for (const Row& row : hostileRows()) {
    SCOPED_TRACE(row.what);
    // Every row fits one database message, so message limits do not keep any of them out.
    EXPECT_LT(row.recordText.size() + 256, std::size_t(1) << 20);
    LongestStep clock;
    live("h", row.recordText, clock, row.pushedOnly);
    remove("h", clock, row.pushedOnly);
    EXPECT_TRUE(overlayIds().empty()) << "a removed record leaves no view";

    env.databaseServer().set(kOverlays + "sane", sane);
    clock.measureTurns(env.loop());
    clock.measure([&] { settle(); });
    EXPECT_EQ(overlayIds(), Strings{"sane"}) << "the next record shows as usual";
    remove("sane", clock);
    reportLongestStep(row.what, clock);
    removeAnimations(*container);
    log.clear();
  }
  for (const auto& call : host->calls) EXPECT_NE(call.rfind("fail", 0), 0u) << call;
}

}  // namespace
}  // namespace otvtest
