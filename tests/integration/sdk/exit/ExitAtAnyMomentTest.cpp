// A host returns from main at a random moment of a real play, many times over: while its first
// requests are out, the media framework starts, the stream's pipeline loads its elements and
// fetches playlists and segments, an overlay's picture downloads and decodes, the realtime
// database backs off or connects, and analytics uploads wait. Every run must end with status 0.
//
// OTV_EXIT_RUNS sets the number of runs (48 by default) and OTV_EXIT_SECONDS the time after which
// no new run starts (60 by default); OTV_EXIT_SEED repeats a sequence of moments.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "integration/platform/database/NodeProcess.h"
#include "support/EncodedImages.h"
#include "support/GStreamerAvailability.h"
#include "support/MediaTestServer.h"
#include "support/OverlayRecords.h"
#include "support/PeerProcess.h"
#include "support/ScratchFolder.h"
#include "support/ThreadedHttpServer.h"

namespace otvtest {
namespace {

constexpr const char* kChannelId = "live";
// The moments run from the host's start to well past its first picture.
constexpr double kLatestExitSeconds = 2.5;
constexpr double kExitSeconds = 30;

int environmentNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

std::string plist(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
  for (const auto& [key, value] : entries) xml += "<key>" + key + "</key><string>" + value + "</string>";
  return xml + "</dict></plist>\n";
}

// The broadcaster's REST API: the channel, and the overlay's picture; every other request (the
// player configuration, the channel's banner and thumbnail, analytics uploads) stays pending.
class RestStandIn {
 public:
  explicit RestStandIn(std::string streamUrl)
      : server_("exit-rest",
                [this](SoupServerMessage* message, const std::string& path) {
                  if (path == std::string("/channels/") + kChannelId) {
                    ThreadedHttpServer::respond(message, "application/json", channel().dump());
                  } else if (path == "/picture.png") {
                    ThreadedHttpServer::respond(message, "image/png", picture_);
                  } else {
                    soup_server_message_pause(message);
                  }
                }),
        streamUrl_(std::move(streamUrl)) {
    const auto picture = busy("png", 320, 180);
    picture_.assign(picture.begin(), picture.end());
  }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
  const std::string& problem() const { return server_.problem(); }

 private:
  nlohmann::json channel() const {
    return {{"_id", kChannelId},
            {"name", "Exit channel"},
            {"thumbnail", {{"url", origin() + "/thumbnail.png"}}},
            {"banner", {{"url", origin() + "/banner.png"}}},
            {"timelineEnabled", true},
            {"container", {{"width", 640}, {"height", 360}}},
            {"user", {{"_id", "u1"}}},
            {"live",
             {{"_id", "s1"},
              {"src", streamUrl_},
              {"name", "Exit stream"},
              {"channel", kChannelId},
              {"live", true},
              {"platform", {{"_id", "p1"}, {"type", "video/orvane"}}},
              {"user", {{"_id", "u1"}}}}}};
  }

  ThreadedHttpServer server_;
  std::string streamUrl_;
  std::string picture_;  // written before the server's first request
};

struct ExitRun {
  int number = 0;
  double exitAfter = 0;
  bool databaseUp = false;
};

TEST(ExitAtAnyMomentTest, EveryRunEndsWithStatusZero) {
  if (std::string missing = missingGStreamerElement(); !missing.empty()) {
    GTEST_SKIP() << "GStreamer element missing: " << missing;
  }
  const int runs = environmentNumber("OTV_EXIT_RUNS", 48);
  const double seconds = environmentNumber("OTV_EXIT_SECONDS", 60);
  const unsigned seed = static_cast<unsigned>(environmentNumber("OTV_EXIT_SEED", int(std::random_device{}() >> 1)));
  std::printf("seed %u (OTV_EXIT_SEED repeats it)\n", seed);
  std::mt19937 random(seed);

  MediaTestServer media;
  RestStandIn rest(media.url(MediaTestServer::Resource::livePlaylist));
  ASSERT_EQ(rest.problem(), "");
  RtdbPeer database;
  JsClient broadcaster(database.port());
  const OverlaySpec overlay{
      .id = "o1",
      .name = "Picture at exit",
      .hotspot = {.position = {5, 5}, .size = {30, 20}, .imageUrl = rest.origin() + "/picture.png"}};
  ASSERT_TRUE(broadcaster.set(std::string("channels/") + kChannelId + "/overlays/k1", overlayJson(overlay)));

  ScratchFolder settings;
  settings.write(
      "OrvaneTVSDKNetwork.plist",
      plist({{"API_Host_Environment", "Loopback"}, {"Host_Environment", "Loopback"}, {"Loopback", rest.origin()}}));
  settings.write("OrvaneTVSDKKeen.plist", plist({{"Base_Url_Environment", "Loopback"}, {"Loopback", rest.origin()}}));
  // A closed port: the database client backs off and tries again.
  const std::string closedDatabase = "http://127.0.0.1:1/?ns=exit";

  std::uniform_real_distribution<double> moment(0, kLatestExitSeconds);
  std::vector<std::string> failures;
  int done = 0;
  const auto stopStarting = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (int number = 0; number < runs && std::chrono::steady_clock::now() < stopStarting; ++number) {
    const ExitRun run{.number = number, .exitAfter = moment(random), .databaseUp = number % 4 != 3};
    settings.write("OrvaneSDKFirebase.plist",
                   plist({{"OTV_FIREBASE_DATABASE_URL", run.databaseUp ? database.databaseUrl() : closedDatabase}}));
    PeerProcess::Options options;
    options.environment = {"OTV_HOST_RESOURCES_DIR=" + settings.path().string()};
    PeerProcess host({OTV_README_HOST, kChannelId}, options);

    // Its output is read meanwhile, so it never waits on a full pipe.
    std::string printed;
    const auto exitAt = std::chrono::steady_clock::now() + std::chrono::duration<double>(run.exitAfter);
    while (true) {
      const double left = std::chrono::duration<double>(exitAt - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      auto line = host.readLine(left);
      if (!line) break;
      printed += *line + "\n";
    }
    host.writeLine("exit");
    const std::optional<int> status = host.waitForExit(kExitSeconds);
    ++done;
    if (status == 0) continue;
    const std::string ended = status ? "ended with " + std::to_string(*status) + " (128 + a signal when killed)"
                                     : "did not exit within " + std::to_string(int(kExitSeconds)) + " s";
    failures.push_back("run " + std::to_string(run.number) + ", told to exit after " + std::to_string(run.exitAfter) +
                       " s, database " + (run.databaseUp ? "up" : "down") + ": the host " + ended + "; it printed:\n" +
                       printed);
  }
  std::printf("%d runs, %zu not ending with status 0\n", done, failures.size());
  EXPECT_GT(done, 0);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace otvtest
