#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Json.h"
#include "integration/platform/database/NodeProcess.h"
#include "support/CannotRunHere.h"
#include "support/GStreamerAvailability.h"
#include "support/HostSettings.h"
#include "support/LoopbackPeer.h"
#include "support/MediaTestServer.h"
#include "support/OverlayRecords.h"
#include "support/PeerProcess.h"
#include "support/PrivateXvfb.h"
#include "support/ScratchFolder.h"
#include "support/ThreadedHttpServer.h"
#include "support/VideoSiteStandIn.h"

namespace otvtest {
namespace {

// Generous: the sanitizer build starts the web engine and the decoders several times slower.
constexpr double kReadySeconds = 90;
constexpr double kExitSeconds = 30;
constexpr const char* kTwitchClientId = "exit-test-client";

// The broadcaster's REST API for the host: "/channels/<id>" answers the channel set for that id;
// every other request (an unknown channel, a player configuration, an image, an analytics
// upload) is held open and never answered, so the host always has requests pending.
class RestStandIn {
 public:
  RestStandIn()
      : server_("rest-stand-in", [this](SoupServerMessage* message, const std::string& path) {
          std::lock_guard<std::mutex> lock(mutex_);
          paths_.push_back(path);
          const auto channel = path.rfind("/channels/", 0) == 0 ? channels_.find(path.substr(10)) : channels_.end();
          if (channel != channels_.end()) {
            ThreadedHttpServer::respond(message, "application/json", channel->second.dump());
          } else {
            soup_server_message_pause(message);
          }
        }) {}

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
  std::string problem() const { return server_.problem(); }

  void setChannel(const std::string& id, const platform::foundation::Json& channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    channels_[id] = channel;
  }
  bool received(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
  }

 private:
  std::mutex mutex_;
  std::map<std::string, platform::foundation::Json> channels_;
  std::vector<std::string> paths_;
  ThreadedHttpServer server_;
};

// A live channel whose stream `src` plays on `platformType`; its banner and thumbnail are
// requests that stay pending.
platform::foundation::Json channelJson(const std::string& id, const std::string& src, const std::string& platformType,
                           const std::string& restOrigin) {
  return {{"_id", id},
          {"name", "Channel " + id},
          {"thumbnail", {{"url", restOrigin + "/thumbnail.png"}}},
          {"banner", {{"url", restOrigin + "/banner.png"}}},
          {"timelineEnabled", true},
          {"container", {{"width", 640}, {"height", 360}}},
          {"user", {{"_id", "u1"}}},
          {"live",
           {{"_id", "s1"},
            {"src", src},
            {"name", "Stream of " + id},
            {"channel", id},
            {"live", true},
            {"platform", {{"_id", "p1"}, {"type", platformType}}},
            {"user", {{"_id", "u1"}}}}}};
}

// Everything a host may be doing when it returns from main.
struct Scenario {
  std::string name;
  std::string channelId;
  bool web = false;      // a YouTube channel: the iframe player in a web view
  bool twitch = false;   // a Twitch channel: the token exchange first
  bool overlay = false;  // an overlay from the realtime database on screen
  bool pending = false;  // the channel request itself is still open
};

std::string scenarioName(const testing::TestParamInfo<Scenario>& info) { return info.param.name; }
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class HostExitTest : public testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    if (std::string missing = missingGStreamerElement(); !missing.empty()) {
      OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
    }
    ASSERT_EQ(rest.problem(), "");
    network["API_Host_Environment"] = "Loopback";
    network["Host_Environment"] = "Loopback";
    network["Loopback"] = rest.origin();
    settings.write("OrvaneTVSDKKeen.plist",
                   stringsPlist({{"Base_Url_Environment", "Loopback"}, {"Loopback", rest.origin()}}));
  }

  // The host's output lines until one is `wanted`; false (with what it printed) when it ends or
  // the time runs out first.
  bool waitForLine(PeerProcess& host, const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kReadySeconds);
    while (std::chrono::steady_clock::now() < deadline) {
      const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
      auto line = host.readLine(left);
      if (!line) break;
      printed += *line + "\n";
      if (*line == wanted) return true;
    }
    ADD_FAILURE() << "the host never printed \"" << wanted << "\"; it printed:\n" << printed;
    return false;
  }

  // Sanitizer reports written by the host, one file each.
  std::string sanitizerReports() const {
    std::string reports;
    for (const auto& entry : std::filesystem::directory_iterator(reportsFolder.path())) {
      reports += platform::foundation::readWholeFile(entry.path()).value_or(entry.path().string() + " (unreadable)");
    }
    return reports;
  }

  // The host's command line and environment: the settings folder, and sanitizer reports sent to
  // files the test reads (the sanitizers' own exit status is checked as well). The list of leak
  // suppressions used is not a finding, so it is not written.
  std::unique_ptr<PeerProcess> startHost(const std::vector<std::string>& arguments) {
    settings.write("OrvaneTVSDKNetwork.plist", stringsPlist(network));
    std::vector<std::string> command{OTV_README_HOST};
    command.insert(command.end(), arguments.begin(), arguments.end());
    PeerProcess::Options options;
    const std::string logPath = "log_path=" + (reportsFolder.path() / "sanitizer").string();
    options.environment = {"OTV_HOST_RESOURCES_DIR=" + settings.path().string(),
                           "ASAN_OPTIONS=" + inherited("ASAN_OPTIONS") + logPath + ":print_suppressions=0",
                           "UBSAN_OPTIONS=" + inherited("UBSAN_OPTIONS") + logPath};
    return std::make_unique<PeerProcess>(command, options);
  }

  static std::string inherited(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value ? std::string(value) + ":" : std::string();
  }

  ScratchFolder settings;
  ScratchFolder reportsFolder;
  std::map<std::string, std::string> network;
  RestStandIn rest;
  std::string printed;
};

// A host may return from main at any moment: whatever it was doing, it exits with status 0 and
// without a sanitizer report.
TEST_P(HostExitTest, ReturnsFromMainWithStatusZero) {
  const Scenario& scenario = GetParam();
  PrivateXvfb display;
  std::unique_ptr<VideoSiteStandIn> site;
  std::unique_ptr<MediaTestServer> media;
  std::unique_ptr<LoopbackPeer> twitch;
  std::unique_ptr<RtdbPeer> database;
  std::unique_ptr<JsClient> broadcaster;
  std::vector<std::string> arguments{scenario.channelId};

  if (scenario.web) {
    auto problem = display.start();
    ASSERT_FALSE(problem.has_value()) << *problem;
    site = std::make_unique<VideoSiteStandIn>();
    ASSERT_EQ(site->problem(), "");
    rest.setChannel(scenario.channelId,
                    channelJson(scenario.channelId, site->origin() + "/watch?v=" + VideoSiteStandIn::kVideoId,
                                "video/youtube", rest.origin()));
    arguments.push_back(site->iframeApiUrl());
  } else if (scenario.twitch) {
    media = std::make_unique<MediaTestServer>();
    twitch = std::make_unique<LoopbackPeer>(
        "twitch/server.py",
        std::vector<std::string>{kTwitchClientId, media->url(MediaTestServer::Resource::livePlaylist)});
    network["Twitch_Api_Host_Environment"] = "Twitch";
    network["Twitch_Playlist_Host_Environment"] = "Twitch";
    network["Twitch"] = twitch->baseUrl();
    settings.write("OrvaneSDKSocial.plist", stringsPlist({{"TWITCH_CLIENT_ID", kTwitchClientId}}));
    rest.setChannel(scenario.channelId, channelJson(scenario.channelId, "https://player.twitch.tv/?channel=abc",
                                                    "video/twitch", rest.origin()));
  } else if (!scenario.pending) {
    media = std::make_unique<MediaTestServer>();
    rest.setChannel(scenario.channelId,
                    channelJson(scenario.channelId, media->url(MediaTestServer::Resource::livePlaylist), "video/orvane",
                                rest.origin()));
  }
  if (scenario.overlay) {
    database = std::make_unique<RtdbPeer>();
    broadcaster = std::make_unique<JsClient>(database->port());
    settings.write("OrvaneSDKFirebase.plist", stringsPlist({{"OTV_FIREBASE_DATABASE_URL", database->databaseUrl()}}));
  }

  auto host = startHost(arguments);
  if (scenario.pending) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kReadySeconds);
    while (!rest.received("/channels/" + scenario.channelId) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(rest.received("/channels/" + scenario.channelId)) << "the channel request never came";
  } else {
    ASSERT_TRUE(waitForLine(*host, "state playing"));
  }
  if (scenario.overlay) {
    const OverlaySpec overlay{.id = "o1",
                              .name = "On screen at exit",
                              .hotspot = {.position = {5, 5}, .size = {30, 20}, .imageUrl = rest.origin() + "/o1.png"}};
    ASSERT_TRUE(broadcaster->set("channels/" + scenario.channelId + "/overlays/k1", overlayJson(overlay)));
    ASSERT_TRUE(waitForLine(*host, "overlay on screen"));
  }

  ASSERT_TRUE(host->writeLine("exit"));
  const auto status = host->waitForExit(kExitSeconds);
  ASSERT_TRUE(status.has_value()) << "the host did not exit within " << kExitSeconds << " s";
  EXPECT_EQ(*status, 0) << "the host ended with " << *status << " (128 + a signal when killed)";
  const std::string reports = sanitizerReports();
  EXPECT_TRUE(reports.empty()) << reports;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostExitTest,
    testing::Values(Scenario{.name = "WhileAStreamPlays", .channelId = "live"},
                    Scenario{.name = "WhileAnOverlayShows", .channelId = "overlays", .overlay = true},
                    Scenario{.name = "WhileAYouTubeChannelPlays", .channelId = "youtube", .web = true},
                    Scenario{.name = "WhileATwitchChannelPlays", .channelId = "twitch", .twitch = true},
                    Scenario{.name = "WhileTheChannelRequestIsPending", .channelId = "pending", .pending = true}),
    scenarioName);

}  // namespace
}  // namespace otvtest
