// The host process at its edges, run as a host lives: a channel's stream playing from local
// servers, an overlay whose picture downloads and decodes, the realtime database, analytics
// uploads that stay pending.
//
// ExitAtAnyMomentTest: the host returns from main at a random moment of a real play, many times
// over: while its first requests are out, the media framework starts, the stream's pipeline loads
// its elements and fetches playlists and segments, the overlay's picture downloads and decodes,
// the realtime database backs off or connects. Every run must end with status 0. A thread that
// loads a library while the process ends its libraries aborts it, and a real exit passes through
// that step in a few milliseconds: outside the sanitizers, the host is held there for a while
// (hosts/HoldAfterLibrariesEnd.c), so such a thread shows within a few runs. OTV_EXIT_RUNS sets
// the number of runs (48 by default) and OTV_EXIT_SECONDS the time after which no new run starts
// (60 by default); OTV_EXIT_SEED repeats a sequence of moments.
//
// RefusedThreadTest: the system refuses every thread the SDK starts itself
// (hosts/RefuseStdThreads.c): the host says so on the console, plays on and exits with status 0.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Platform/Foundation/Json.h"
#include "integration/platform/database/NodeProcess.h"
#include "support/AddressSanitizer.h"
#include "support/CannotRunHere.h"
#include "support/EncodedImages.h"
#include "support/GStreamerAvailability.h"
#include "support/HostSettings.h"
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
constexpr double kEdgeExitSeconds = 30;
constexpr double kEdgeReadySeconds = 60;
constexpr const char* kHoldMilliseconds = "150";

int environmentNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// The broadcaster's REST API: the channel, and the overlay's picture; every other request (the
// player configuration, the channel's banner and thumbnail, analytics uploads) stays pending.
class EdgeRestStandIn {
 public:
  explicit EdgeRestStandIn(std::string streamUrl)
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
  platform::foundation::Json channel() const {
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

// The servers a host plays from, and its settings folder. The overlay's picture needs the
// decoding worker; the database is up unless `databaseDown` (then its client backs off).
class PlayingBackend {
 public:
  PlayingBackend() {
    const OverlaySpec overlay{
        .id = "o1",
        .name = "Picture",
        .hotspot = {.position = {5, 5}, .size = {30, 20}, .imageUrl = rest_.origin() + "/picture.png"}};
    overlaySet_ = broadcaster_.set(std::string("channels/") + kChannelId + "/overlays/k1", overlayJson(overlay));
    settings_.write("OrvaneTVSDKNetwork.plist", stringsPlist({{"API_Host_Environment", "Loopback"},
                                                              {"Host_Environment", "Loopback"},
                                                              {"Loopback", rest_.origin()}}));
    settings_.write("OrvaneTVSDKKeen.plist",
                    stringsPlist({{"Base_Url_Environment", "Loopback"}, {"Loopback", rest_.origin()}}));
  }

  /// Why the backend cannot serve, or empty.
  std::string problem() const {
    if (!rest_.problem().empty()) return rest_.problem();
    return overlaySet_ ? "" : "the overlay could not be set";
  }

  /// Starts the host with `environment` added; the database is a closed port when `databaseDown`.
  std::unique_ptr<PeerProcess> startHost(std::vector<std::string> environment, bool databaseDown = false) {
    settings_.write(
        "OrvaneSDKFirebase.plist",
        stringsPlist({{"OTV_FIREBASE_DATABASE_URL",
                       databaseDown ? std::string("http://127.0.0.1:1/?ns=down") : database_.databaseUrl()}}));
    PeerProcess::Options options;
    options.environment = std::move(environment);
    options.environment.push_back("OTV_HOST_RESOURCES_DIR=" + settings_.path().string());
    return std::make_unique<PeerProcess>(std::vector<std::string>{OTV_README_HOST, kChannelId}, options);
  }

 private:
  MediaTestServer media_;
  EdgeRestStandIn rest_{media_.url(MediaTestServer::Resource::livePlaylist)};
  RtdbPeer database_;
  JsClient broadcaster_{database_.port()};
  bool overlaySet_ = false;
  ScratchFolder settings_;
};

std::string endedText(const std::optional<int>& status) {
  return status ? "ended with " + std::to_string(*status) + " (128 + a signal when killed)"
                : "did not exit within " + std::to_string(int(kEdgeExitSeconds)) + " s";
}

TEST(ExitAtAnyMomentTest, EveryRunEndsWithStatusZero) {
  if (std::string missing = missingGStreamerElement(); !missing.empty()) {
    OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
  }
  const int runs = environmentNumber("OTV_EXIT_RUNS", 48);
  const double seconds = environmentNumber("OTV_EXIT_SECONDS", 60);
  const unsigned seed = static_cast<unsigned>(environmentNumber("OTV_EXIT_SEED", int(std::random_device{}() >> 1)));
  std::printf("seed %u (OTV_EXIT_SEED repeats it)\n", seed);
  std::mt19937 random(seed);
  PlayingBackend backend;
  ASSERT_EQ(backend.problem(), "");
  std::vector<std::string> environment;
  if (!kUnderAddressSanitizer) {
    environment = {std::string("LD_PRELOAD=") + OTV_HOLD_AFTER_LIBRARIES_END,
                   std::string("OTV_HOLD_AFTER_LIBRARIES_END_MS=") + kHoldMilliseconds};
  }

  std::uniform_real_distribution<double> moment(0, kLatestExitSeconds);
  std::vector<std::string> failures;
  int done = 0;
  const auto stopStarting = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (int number = 0; number < runs && std::chrono::steady_clock::now() < stopStarting; ++number) {
    const double exitAfter = moment(random);
    const bool databaseDown = number % 4 == 3;
    auto host = backend.startHost(environment, databaseDown);
    // Its output is read meanwhile, so it never waits on a full pipe.
    std::string printed;
    const auto exitAt = std::chrono::steady_clock::now() + std::chrono::duration<double>(exitAfter);
    while (true) {
      const double left = std::chrono::duration<double>(exitAt - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      auto line = host->readLine(left);
      if (!line) break;
      printed += *line + "\n";
    }
    host->writeLine("exit");
    const std::optional<int> status = host->waitForExit(kEdgeExitSeconds);
    ++done;
    if (status == 0) continue;
    failures.push_back("run " + std::to_string(number) + ", told to exit after " + std::to_string(exitAfter) +
                       " s, database " + (databaseDown ? "down" : "up") + ": the host " + endedText(status) +
                       "; it printed:\n" + printed);
  }
  std::printf("%d runs, %zu not ending with status 0\n", done, failures.size());
  EXPECT_GT(done, 0);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

// Every thread the SDK starts itself is refused: the picture's decoding worker and the media
// framework's start-up. Each refusal is one console line; the picture fails, GStreamer starts on
// the main thread instead, the stream plays and the host exits with status 0.
TEST(RefusedThreadTest, TheHostSaysSoPlaysOnAndExitsWithStatusZero) {
  if (kUnderAddressSanitizer) OTV_CANNOT_RUN_HERE("the sanitizer's own thread start comes before the preloaded one");
  if (std::string missing = missingGStreamerElement(); !missing.empty()) {
    OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
  }
  PlayingBackend backend;
  ASSERT_EQ(backend.problem(), "");
  auto host = backend.startHost({std::string("LD_PRELOAD=") + OTV_REFUSE_STD_THREADS});

  const std::vector<std::string> wanted = {
      "Media framework start-up: could not start a thread: Resource temporarily unavailable",
      "state playing",
      "Image decoding: could not start a thread: Resource temporarily unavailable",
  };
  std::vector<std::string> missing = wanted;
  std::string printed;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kEdgeReadySeconds);
  while (!missing.empty() && std::chrono::steady_clock::now() < deadline) {
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    auto line = host->readLine(left);
    if (!line) break;
    printed += *line + "\n";
    std::erase(missing, *line);
  }
  EXPECT_TRUE(missing.empty()) << "missing the line \"" << (missing.empty() ? "" : missing.front())
                               << "\"; the host printed:\n"
                               << printed;
  ASSERT_TRUE(host->writeLine("exit"));
  const std::optional<int> status = host->waitForExit(kEdgeExitSeconds);
  EXPECT_EQ(status, 0) << "the host " << endedText(status) << "; it printed:\n" << printed;
}

}  // namespace
}  // namespace otvtest
