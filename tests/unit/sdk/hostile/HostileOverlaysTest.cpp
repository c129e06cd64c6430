#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Render/Renderer.h"
#include "Platform/UI/SendTap.h"
#include "Services/OverlayEngine/OTVOverlayEngine.h"
#include "unit/sdk/hostile/HostileInputFixture.h"

namespace otvtest {
namespace {

const std::string kOverlaysPath = "channels/c1/overlays";
constexpr int kOverlayCount = 60000;
constexpr int kPerMessage = 7500;

std::string overlayId(int index) {
  char id[16];
  std::snprintf(id, sizeof id, "o%05d", index);
  return id;
}

/// One small record, as a broadcaster's tool could write tens of thousands of them: 7,500 make a
/// message within the database's limits on bytes and on values.
std::string smallRecord(int index, int version) {
  const std::string id = overlayId(index);
  return R"({"id":")" + id + R"(","name":"v)" + std::to_string(version) +
         R"(","enabled":true,"live":true,"type":{"name":"Image"}})";
}

// A broadcaster's overlays feed that speaks the protocol correctly but brings tens of thousands of
// records at a time, changes them all at once, takes them all away at once, or carries links that
// are no web addresses: each row is played through the database to the overlay engine, and no
// step may hold the host's loop past the budget; what is shown keeps the order the feed gave.
class HostileOverlaysTest : public HostileFeedFixture {
 protected:
  /// Runs what is queued one task at a time, each task a step, as the host's loop would.
  void settleTurnByTurn(LongestStep& clock) {
    for (bool ran = true; ran;) clock.measure([&] { ran = env.loop().runOne(); });
    settle();
  }
  /// Has the server send one message of `data` at the overlays path ("d": replace, "m": merge),
  /// without storing it; its arrival is one step, and each turn of the work it leaves another.
  void push(const std::string& action, const std::string& data, LongestStep& clock) {
    const std::string message =
        R"({"t":"d","d":{"a":")" + action + R"(","b":{"p":")" + kOverlaysPath + R"(","d":)" + data + "}}}";
    ASSERT_LT(message.size(), std::size_t(1) << 20) << "each message is within the database's limit";
    // The fake socket hands the message to the client at once: that is the client's step.
    clock.measure([&] { env.databaseServer().network().latest()->deliver(message); });
    settleTurnByTurn(clock);
  }
  /// The records `first` ... `first + count - 1` at `version`, as one merge.
  static std::string records(int first, int count, int version) {
    std::string data = "{";
    for (int i = first; i < first + count; ++i) {
      if (i > first) data += ",";
      data += "\"" + overlayId(i) + "\":" + smallRecord(i, version);
    }
    return data + "}";
  }
  /// 60,000 records in eight merges, then a second of the timeline and a drawing.
  void fill(LongestStep& clock) {
    for (int first = 0; first < kOverlayCount; first += kPerMessage)
      ASSERT_NO_FATAL_FAILURE(push("m", records(first, kPerMessage, 0), clock));
    clock.measure([&] { env.loop().advance(1.0); });
    clock.measure([&] {
      container->layoutIfNeeded();
      EXPECT_TRUE(platform::render::Renderer::render(*container, 640, 360));
    });
  }
  /// The whole overlays node: `count` image records at `version`, each with its own picture.
  static std::string imageRecords(int count, int version) {
    platform::foundation::Json node = platform::foundation::Json::object();
    for (int i = 0; i < count; ++i) {
      auto record = imageOverlayJson(overlayId(i), "https://shop.test/" + std::to_string(i));
      record["name"] = "v" + std::to_string(version);
      node[overlayId(i)] = record;
    }
    return node.dump();
  }
  /// The engine shows the first `count` records the feed gave, in its order.
  void expectFirstRecordsShown(std::size_t count) {
    Strings expected;
    for (int i = 0; i < static_cast<int>(count); ++i) expected.push_back(overlayId(i));
    EXPECT_EQ(overlayIds(), expected);
  }
  /// As many small records as the engine keeps views (they have no hotspot: they cover nothing).
  static constexpr std::size_t kShownSmall = otv::OTVOverlayEngine::kMaxOverlays;
  /// As many image records as the views' area allows: each covers a 25th of the container.
  static constexpr std::size_t kShownImages = otv::OTVOverlayEngine::kMaxScreensOfOverlays * 25;
  /// The next sane record shows as usual.
  void expectSaneRecordShown(LongestStep& clock) {
    env.databaseServer().set(kOverlaysPath + "/sane", imageOverlayJson("sane").dump());
    clock.measure([&] { settle(); });
    EXPECT_EQ(overlayIds(), Strings{"sane"});
  }
};

TEST_F(HostileOverlaysTest, TensOfThousandsOfOverlaysNeverHoldTheLoop) {
  {
    LongestStep clock;
    ASSERT_NO_FATAL_FAILURE(fill(clock));
    expectFirstRecordsShown(kShownSmall);
    EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(),
                         "OTVOverlayEngine: overlays past " +
                             std::to_string(otv::OTVOverlayEngine::kMaxOverlays) +
                             " views for this channel wait for room"),
              1);
    ASSERT_NO_FATAL_FAILURE(push("d", "null", clock));
    EXPECT_TRUE(overlayIds().empty());
    clock.measure([&] { env.loop().advance(1.0); });
    expectSaneRecordShown(clock);
    reportLongestStep("60,000 overlays in 8 messages, all removed in one", clock);
    ASSERT_NO_FATAL_FAILURE(push("d", "null", clock));
  }
  {
    LongestStep clock;
    // 7,500 records in one message, then all of them changed in each of the next ones: each
    // change replaces its view.
    for (int version = 0; version <= 4; ++version) {
      ASSERT_NO_FATAL_FAILURE(push("m", records(0, kPerMessage, version), clock));
      clock.measure([&] { env.loop().advance(1.0); });
    }
    expectFirstRecordsShown(kShownSmall);
    reportLongestStep("7,500 overlays in one message, all changed in each of 4 more", clock);
    ASSERT_NO_FATAL_FAILURE(push("d", "null", clock));
  }
  {
    LongestStep clock;
    ASSERT_NO_FATAL_FAILURE(fill(clock));
    clock.measure([&] { controller->stop(); });
    settleTurnByTurn(clock);
    EXPECT_TRUE(overlayIds().empty());
    reportLongestStep("60,000 overlays, then stop()", clock);
  }
}

// A feed that replaces its whole node every second, each of 1,500 image records changed: each
// message's views are made and let go of over several turns, a record's view is built from its
// latest state, and the views end up showing the last message.
TEST_F(HostileOverlaysTest, AFeedReplacedEverySecondIsBuiltOverTurnsFromItsLatestState) {
  LongestStep clock;
  for (int version = 0; version < 5; ++version) {
    push("d", imageRecords(1500, version), clock);
    clock.measure([&] { env.loop().advance(1.0); });
  }
  expectFirstRecordsShown(kShownImages);
  const auto engineViews = [&] {
    std::vector<std::shared_ptr<otv::OTVOverlayView>> views;
    std::function<void(const platform::ui::View&)> collect = [&](const platform::ui::View& view) {
      for (const auto& subview : view.subviews()) {
        if (auto overlay = std::dynamic_pointer_cast<otv::OTVOverlayView>(subview)) {
          views.push_back(overlay);
        } else {
          collect(*subview);
        }
      }
    };
    collect(*container);
    return views;
  };
  for (const auto& view : engineViews()) EXPECT_EQ(view->overlay().name, "v4");
  // The same node again changes nothing: no record is reported, no view is made anew.
  const auto before = engineViews();
  push("d", imageRecords(1500, 4), clock);
  EXPECT_EQ(engineViews(), before);
  reportLongestStep("1,500 image overlays, the whole node replaced each second", clock);
  push("d", "null", clock);
}

// A record's link is acted on only when it is a web address: any other reaches neither the
// controller (which pauses the player for a link) nor the URL opener, and leaves one line per tap.
TEST_F(HostileOverlaysTest, LinksThatAreNoWebAddressesAreNeitherPassedOnNorOpened) {
  const std::vector<std::string> links = {"file:///etc/passwd", "javascript:alert(1)", "ftp://files.test/a",
                                          "smb://share.test/a", "x-app://do?it=1",     "mailto:a@b.test",
                                          "//links.test/a"};
  for (const std::string& link : links) {
    SCOPED_TRACE(link);
    LongestStep clock;
    env.databaseServer().set(kOverlaysPath + "/link", imageOverlayJson("link", link).dump());
    clock.measure([&] { settle(); });
    clock.measure([&] { env.loop().advance(1.0); });
    log.clear();
    for (int tap = 0; tap < 3; ++tap) {
      clock.measure([&] {
        // The record's hotspot, at 10 %, 10 % sized 20 % x 20 % of the player.
        platform::ui::sendTap(*container, {0.2 * 640, 0.2 * 360});
        settle();
      });
    }
    EXPECT_TRUE(env.opener().opened().empty());
    EXPECT_TRUE(player->calls.empty()) << "the controller did not hear of the link";
    EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(),
                         "OTVOverlayEngine: refused a link that is not a web address"),
              3);
    env.databaseServer().set(kOverlaysPath + "/link", "null");
    clock.measure([&] { settle(); });
    reportLongestStep("overlay link " + link, clock);
  }
  // A web address still goes on.
  env.databaseServer().set(kOverlaysPath + "/web", imageOverlayJson("web", "https://links.test/a").dump());
  settle();
  env.loop().advance(1.0);
  platform::ui::sendTap(*container, {0.2 * 640, 0.2 * 360});
  settle();
  ASSERT_EQ(env.opener().opened().size(), 1u);
  EXPECT_EQ(env.opener().opened()[0].toString(), "https://links.test/a");
}

}  // namespace
}  // namespace otvtest
