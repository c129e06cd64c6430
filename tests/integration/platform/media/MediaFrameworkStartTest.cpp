#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/CannotRunHere.h"
#include "support/GStreamerAvailability.h"
#include "support/MediaTestServer.h"
#include "support/PeerProcess.h"
#include "support/ScratchFolder.h"

namespace otvtest {
namespace {

// A first start without a registry cache scans every plugin: seconds, more under the sanitizers.
constexpr double kPlaySeconds = 180;

// The process's first play, with GStreamer's registry a fresh, empty file (as on a first run, or
// for a user whose cache cannot be kept): GStreamer starts off the main loop, which goes on
// turning meanwhile, and the item plays once it has started. The figure (the loop's longest turn)
// is printed, not held to a time.
TEST(MediaFrameworkStartTest, AFirstPlayWithoutARegistryCacheLeavesTheMainLoopTurning) {
  if (const auto missing = missingMediaPlayerElement(); !missing.empty()) OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
  MediaTestServer media;
  ScratchFolder folder;
  const std::string registry = folder.write("registry.bin", "").string();
  PeerProcess::Options options;
  options.environment = {"GST_REGISTRY_1_0=" + registry};
  PeerProcess host({OTV_FIRST_PLAY_HOST, media.url(MediaTestServer::Resource::vodPlaylist)}, options);

  std::string printed;
  std::optional<std::string> scannedWithinPlay, turns, longest, outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPlaySeconds);
  while (!outcome && std::chrono::steady_clock::now() < deadline) {
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    auto line = host.readLine(left);
    if (!line) break;
    printed += *line + "\n";
    const auto after = [&](const std::string& prefix) -> std::optional<std::string> {
      if (line->rfind(prefix, 0) != 0) return std::nullopt;
      return line->substr(prefix.size());
    };
    if (auto value = after("scanned within play: ")) scannedWithinPlay = value;
    if (auto value = after("turns while scanning: ")) turns = value;
    if (auto value = after("longest turn ms: ")) longest = value;
    if (*line == "playing" || *line == "timed out" || line->rfind("failed: ", 0) == 0) outcome = *line;
  }
  ASSERT_TRUE(outcome.has_value()) << "the host did not finish; it printed:\n" << printed;
  EXPECT_EQ(scannedWithinPlay, "no") << "GStreamer scanned its plugins within the first play, on the main thread:\n"
                                     << printed;
  ASSERT_TRUE(turns.has_value()) << printed;
  EXPECT_GE(std::stoi(*turns), 3) << "the main loop did not turn while GStreamer scanned its plugins:\n" << printed;
  EXPECT_EQ(outcome, "playing") << printed;
  std::printf("the main loop's longest turn from the play to the first picture: %s ms\n",
              longest.value_or("?").c_str());
  EXPECT_EQ(host.waitForExit(30), 0) << printed;
}

}  // namespace
}  // namespace otvtest
