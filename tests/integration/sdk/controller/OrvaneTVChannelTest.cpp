/*
 * Integration tests that play channel c1 through the SDK's OrvaneTV player against local peers: a
 * media server with the HLS fixture, the REST peer for channel records, a realtime database peer,
 * and a JS client writing as the broadcaster. SetUp starts these in that order, points the host
 * settings at them, and installs the KeenHelper and OrvaneTV services. TearDown releases the SDK
 * entry first and turns the run loop before stopping the peers. Tests wait on the main loop for up
 * to 40 s. They judge the picture by rendering the container, overlays by walking its view tree,
 * and presence by reading the stream's viewers node.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Common/Constants.h"
#include "Helpers/KeenHelper.h"
#include "OTVPlayerController.h"
#include "OrvaneTV.h"
#include "Platform/Analytics/AnalyticsClient.h"
#include "Platform/Database/App.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Net/ReachabilityMonitor.h"
#include "Platform/Render/Renderer.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Service.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"
#include "Testing/Analytics/RecordingAnalyticsClient.h"
#include "Testing/Net/FakeReachabilityMonitor.h"
#include "integration/platform/database/NodeProcess.h"
#include "support/CannotRunHere.h"
#include "support/GStreamerAvailability.h"
#include "support/HostSettings.h"
#include "support/LoopbackPeer.h"
#include "support/MediaTestServer.h"
#include "support/OverlayRecords.h"

namespace otvtest {
namespace {

using platform::runtime::RunLoop;
using platform::runtime::ScopedService;
using Strings = std::vector<std::string>;

// Seconds given to each waitFor.
constexpr double kWait = 40;

// Records each state change by its case name, and each failure as "fail <error> <message>".
// heard() matches whole entries, and text() joins them for failure messages.
class HeardHost final : public otv::OTVPlayerPlaybackProtocol {
 public:
  void playerDidChange(otv::OTVPlayerState state) override { calls.push_back(std::string(otv::caseName(state))); }
  void playerDidPlay(float) override {}
  void playerDidFail(otv::OTVPlayerError error, const std::optional<std::string>& message) override {
    calls.push_back("fail " + std::string(otv::caseName(error)) + " " + message.value_or(""));
  }
  void networkReachabilityDidChange(bool) override {}
  // Returning false keeps the player from resuming on its own after a connection loss during a
  // test.
  bool shouldResumePlaybackAfterConnectionLoss() override { return false; }

  bool heard(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
  std::string text() const {
    std::string joined;
    for (const auto& call : calls) joined += call + "; ";
    return joined;
  }

  Strings calls;
};

// Depth-first search of the view tree. An OTVOverlayView is matched by its overlay id, and its own
// subviews are not searched.
bool holdsOverlayView(const platform::ui::View& view, const std::string& id) {
  return std::any_of(view.subviews().begin(), view.subviews().end(), [&](const auto& subview) {
    auto overlay = std::dynamic_pointer_cast<otv::OTVOverlayView>(subview);
    return overlay ? overlay->overlay().id == id : holdsOverlayView(*subview, id);
  });
}

// The video shows when the rendered container has many colours in its middle part (the state
// layer covers it in black, a cover or a message until the stream plays).
bool videoInPicture(const platform::ui::View& container) {
  // A failed render counts as no video.
  auto picture = platform::render::Renderer::render(container, MediaTestServer::kVideoWidth, MediaTestServer::kVideoHeight);
  if (!picture) return false;
  std::set<std::uint32_t> colours;
  // Samples a grid every 10 px, x from 160 to 470 and y from 90 to 260, which is 32 × 18 = 576
  // points. Each pixel's RGB is packed into one 24-bit key, and more than 8 distinct keys counts
  // as video.
  for (int y = 90; y < 270; y += 10) {
    for (int x = 160; x < 480; x += 10) {
      if (auto pixel = picture->pixelAt(x, y)) colours.insert(std::uint32_t{pixel->red} << 16 | std::uint32_t{pixel->green} << 8 | pixel->blue);
    }
  }
  return colours.size() > 8;
}

class OrvaneTVChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips the test before any peer starts when a needed GStreamer element is missing.
    if (std::string missing = missingGStreamerElement(); !missing.empty())
      OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
    media = std::make_unique<MediaTestServer>();
    rest = std::make_unique<LoopbackPeer>("rest/server.py");
    database = std::make_unique<RtdbPeer>();
    // The broadcaster writes to the same database peer the SDK will read.
    broadcaster = std::make_unique<JsClient>(database->port());
    settings.setApiHost(rest->baseUrl());
    settings.set("OrvaneSDKFirebase", {{"OTV_FIREBASE_DATABASE_URL", database->databaseUrl()}});
    // Clears the stored Firebase properties value, so the URL written just above is the one used.
    otv::Constants::Firebase::propertiesValue().reset();
    keen = std::make_unique<ScopedService<otv::KeenHelper>>(otv::KeenHelper::service(), nullptr);
    // Installed last and released first in TearDown, so the SDK stops before the helpers and peers
    // it uses go away.
    entry = std::make_unique<ScopedService<otv::OrvaneTV>>(otv::OrvaneTV::service(), nullptr);
  }
  void TearDown() override {
    entry.reset();
    // Turns the loop before the peers stop, so the player released just above can finish stopping.
    RunLoop::main().runUntil([] { return false; }, 0.3);  // lets the stopped player go
    keen.reset();
    broadcaster.reset();
    database.reset();
    rest.reset();
    media.reset();
  }

  // True only when `done` holds within kWait seconds.
  bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, kWait); }
  // The SDK's player playing the peer's channel c1 (s1 live, its source the HLS fixture here) into
  // `container`, heard by `host`; null when there is none.
  std::shared_ptr<otv::OTVPlayerControllerProtocol> playChannel(const std::shared_ptr<platform::ui::View>& container,
                                                                const std::shared_ptr<HeardHost>& host) {
    auto player = otv::OrvaneTV::player();
    if (!player) return nullptr;
    // The delegate and container are set before play, so the earliest state calls and frames reach
    // them.
    player->setPlaybackDelegate(host);
    player->setContainerView(container);
    player->play("c1", media->url(MediaTestServer::Resource::livePlaylist), std::nullopt);
    return player;
  }
  // Nullopt when the read fails; a JSON null means no presence record exists.
  std::optional<platform::foundation::Json> viewers() { return broadcaster->get("channels/c1/streams/s1/viewers"); }

  HostSettings settings;
  platform::runtime::LogCapture console;
  // Analytics stay in the process, and the network counts as reachable (the machine's own routes
  // do not matter to a loopback test).
  ScopedService<platform::analytics::AnalyticsClient::Factory> analytics{
      platform::analytics::AnalyticsClient::service(),
      std::make_shared<platform::analytics::AnalyticsClient::Factory>(
          [](const platform::analytics::KeenConfiguration& configuration) {
            return std::make_shared<platform::analytics::RecordingAnalyticsClient>(configuration);
          })};
  ScopedService<platform::net::ReachabilityMonitor::Factory> reachability{
      platform::net::ReachabilityMonitor::service(),
      std::make_shared<platform::net::ReachabilityMonitor::Factory>(
          [](const std::string&) { return std::make_shared<platform::net::FakeReachabilityMonitor>(); })};
  // The process keeps the first database configuration it is given; each case starts with none, so
  // the SDK configures it afresh with this case's peer.
  ScopedService<platform::database::App> databaseApp{platform::database::App::service(), nullptr};
  // Held by pointer, so SetUp can skip before starting any of them and TearDown can stop them in a
  // chosen order.
  std::unique_ptr<MediaTestServer> media;
  std::unique_ptr<LoopbackPeer> rest;
  std::unique_ptr<RtdbPeer> database;
  std::unique_ptr<JsClient> broadcaster;
  std::unique_ptr<ScopedService<otv::KeenHelper>> keen;
  std::unique_ptr<ScopedService<otv::OrvaneTV>> entry;
};

// Follows one play from the first picture through presence and a live overlay, and then stop,
// which must remove both.
TEST_F(OrvaneTVChannelTest, AChannelPlaysWithLiveOverlaysAndPresenceUntilStopped) {
  auto container = std::make_shared<platform::ui::View>(
      platform::ui::Rect{0, 0, MediaTestServer::kVideoWidth, MediaTestServer::kVideoHeight});
  auto host = std::make_shared<HeardHost>();
  auto player = playChannel(container, host);
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(waitFor([&] { return host->heard("playing") && videoInPicture(*container); })) << host->text();

  ASSERT_TRUE(waitFor([&] {
    auto present = viewers();
    return present && present->is_object() && present->size() == 1;
  }));
  // The one record's key is not known, so its value is taken through the iterator.
  const auto record = viewers()->begin().value();
  EXPECT_EQ(record["channel"], "c1");
  EXPECT_EQ(record["stream"], "s1");

  const auto overlay = overlayJson({.id = "o1", .name = "Live overlay", .hotspot = {.position = {5, 5}, .size = {30, 20}}});
  ASSERT_TRUE(broadcaster->set("channels/c1/overlays/k1", overlay));
  EXPECT_TRUE(waitFor([&] { return holdsOverlayView(*container, "o1"); }));

  player->stop();
  EXPECT_TRUE(waitFor([&] {
    auto present = viewers();
    return present && present->is_null();
  }));
  EXPECT_TRUE(host->heard("stopped")) << host->text();
  EXPECT_FALSE(holdsOverlayView(*container, "o1"));
}

// A channel keeping 5,000 records, of which five are due: its overlays come as one answer of
// 2.8 MB, which the client read whole and refused past 1 MiB, connecting again for ever with
// nothing shown. The answer is read over turns, and the due overlays are shown.
TEST_F(OrvaneTVChannelTest, AChannelKeepingThousandsOfRecordsShowsItsDueOverlays) {
  constexpr int kRecords = 5000;
  // Indexes 999, 1999, 2999, 3999 and 4999 are due, which is five of the 5,000.
  const auto due = [](int index) { return index % 1000 == 999; };
  platform::foundation::Json records = platform::foundation::Json::object();
  for (int i = 0; i < kRecords; ++i) {
    char key[32];
    // Zero-padding the index to 17 digits makes the keys sort in index order, for example
    // "-K00000000000000999".
    std::snprintf(key, sizeof key, "-K%017d", i);
    records[key] = overlayJson({.id = "o" + std::to_string(i),
                                .name = "Record " + std::to_string(i) + " " + std::string(300, 'x'),
                                .live = due(i),
                                .hotspot = {.position = {5, 5}, .size = {10, 10}}});
  }
  // The 300-character padding in each name pushes the whole set past 2.5 MB, so it cannot fit in
  // one small answer.
  ASSERT_GE(records.dump().size(), 2'500'000u);
  ASSERT_TRUE(broadcaster->set("channels/c1/overlays", records));

  auto container = std::make_shared<platform::ui::View>(
      platform::ui::Rect{0, 0, MediaTestServer::kVideoWidth, MediaTestServer::kVideoHeight});
  auto host = std::make_shared<HeardHost>();
  auto player = playChannel(container, host);
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(waitFor([&] {
    for (int i = 0; i < kRecords; ++i) {
      if (due(i) && !holdsOverlayView(*container, "o" + std::to_string(i))) return false;
    }
    return true;
  })) << host->text();
  // Records 0 and 1000 are not due and must stay off screen.
  EXPECT_FALSE(holdsOverlayView(*container, "o0"));
  EXPECT_FALSE(holdsOverlayView(*container, "o1000"));
  // No "Database: refused" line may appear in the console.
  EXPECT_FALSE(console.contains("Database: refused")) << ::testing::PrintToString(console.lines());
  player->stop();
}

// A controller of the host's own, let go while its channel plays: its presence record leaves the
// server, and what the broadcaster writes afterwards reaches nothing.
TEST_F(OrvaneTVChannelTest, AHostsOwnControllerLetGoWhileItPlaysLeavesNoPresenceRecord) {
  auto container = std::make_shared<platform::ui::View>(
      platform::ui::Rect{0, 0, MediaTestServer::kVideoWidth, MediaTestServer::kVideoHeight});
  auto host = std::make_shared<HeardHost>();
  // Made directly rather than taken from OrvaneTV::player, so this test holds the only owning
  // reference.
  auto controller = otv::OTVPlayerController::make();
  controller->setPlaybackDelegate(host);
  controller->setContainerView(container);
  controller->play("c1", media->url(MediaTestServer::Resource::livePlaylist), std::nullopt);
  ASSERT_TRUE(waitFor([&] {
    auto present = viewers();
    return present && present->is_object() && present->size() == 1;
  })) << host->text();

  std::weak_ptr<otv::OTVPlayerController> weak = controller;
  controller.reset();
  // Expiry shows that nothing else (delegate, container or pending callbacks) keeps the controller
  // alive.
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(waitFor([&] {
    auto present = viewers();
    return present && present->is_null();
  }));
  const auto overlay =
      overlayJson({.id = "o1", .name = "Late overlay", .hotspot = {.position = {5, 5}, .size = {30, 20}}});
  ASSERT_TRUE(broadcaster->set("channels/c1/overlays/k1", overlay));
  // Gives any late delivery 0.3 s to arrive. After that, the container must hold no overlay and no
  // subviews at all.
  RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_FALSE(holdsOverlayView(*container, "o1"));
  EXPECT_TRUE(container->subviews().empty());
}

}  // namespace
}  // namespace otvtest
