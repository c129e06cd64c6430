// The demo's local backend: the REST records the SDK reads, the vote count, the video in both
// forms, the host settings it writes, the broadcaster driven by viewer presence, its clear exit
// when a port is taken or its media are missing, and a restart on the same ports at once.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "integration/demo/FreePorts.h"
#include "support/DemoBackend.h"
#include "support/Json.h"
#include "support/PeerProcess.h"
#include "support/ScratchFolder.h"

namespace otvtest {
namespace {

class DemoBackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DemoBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }

  static platform::foundation::Json getJson(const std::string& path, int expectedStatus = 200) {
    const auto response = DemoBackend::fetch("GET", backend->apiUrl() + path);
    EXPECT_EQ(response.status, expectedStatus) << path;
    return response.status == 200 ? parseJson(response.body) : platform::foundation::Json();
  }

  static std::string fileText(const std::string& name) {
    std::ifstream file(backend->settingsFolder() + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  static DemoBackend* backend;
};

DemoBackend* DemoBackendTest::backend = nullptr;

TEST_F(DemoBackendTest, ServesTheLiveChannelWithItsStreamOnTheBackendsOwnVideo) {
  const auto channel = getJson("/channels/demo");
  EXPECT_EQ(channel["_id"], "demo");
  EXPECT_EQ(channel["live"]["_id"], "demo-live");
  EXPECT_EQ(channel["live"]["live"], true);
  EXPECT_EQ(channel["live"]["platform"]["type"], "video/orvane");
  EXPECT_EQ(channel["live"]["src"], backend->apiUrl() + "/media/live/playlist.m3u8");
  EXPECT_EQ(channel["user"]["_id"], "demo-owner");

  const auto configuration = getJson("/channels/demo/live/player/config");
  EXPECT_EQ(configuration["streamId"], "demo-live");
  EXPECT_EQ(getJson("/channels/demo/streams/demo-live")["_id"], "demo-live");
}

TEST_F(DemoBackendTest, ServesTheOnDemandChannelAndRefusesUnknownIds) {
  const auto channel = getJson("/channels/demo-vod");
  EXPECT_EQ(channel["live"]["vod"], true);
  EXPECT_EQ(channel["live"]["live"], false);
  EXPECT_EQ(channel["live"]["src"], backend->apiUrl() + "/media/vod/playlist.m3u8");
  for (const char* path : {"/channels/nobody", "/channels/nobody/live/player/config", "/polls/other",
                           "/channels/demo/streams/other", "/images/none.png", "/media/vod/../../secret"}) {
    getJson(path, 404);
  }
}

TEST_F(DemoBackendTest, CountsVotesPerChoice) {
  const auto before = getJson("/polls/demo-poll");
  const int home = before["choices"][0]["totalVotes"];
  const int away = before["choices"][1]["totalVotes"];
  DemoBackend::fetch("POST", backend->apiUrl() + "/polls/demo-poll/choices/home");
  DemoBackend::fetch("POST", backend->apiUrl() + "/polls/demo-poll/choices/away");
  const auto answer = DemoBackend::fetch("POST", backend->apiUrl() + "/polls/demo-poll/choices/home");
  ASSERT_EQ(answer.status, 200);
  const auto poll = parseJson(answer.body);
  ASSERT_EQ(poll["choices"].size(), 2u);
  EXPECT_EQ(poll["choices"][0]["_id"], "home");
  EXPECT_EQ(poll["choices"][0]["totalVotes"], home + 2);
  EXPECT_EQ(poll["choices"][1]["totalVotes"], away + 1);
  EXPECT_EQ(backend->state()["votes"]["home"], home + 2);
  EXPECT_EQ(DemoBackend::fetch("POST", backend->apiUrl() + "/polls/demo-poll/choices/nobody").status, 404);
}

TEST_F(DemoBackendTest, ServesTheVideoAsAFinishedAndASlidingLivePlaylist) {
  const auto vod = DemoBackend::fetch("GET", backend->apiUrl() + "/media/vod/playlist.m3u8");
  EXPECT_NE(vod.body.find("#EXT-X-ENDLIST"), std::string::npos);
  auto sequence = [] {
    const auto live = DemoBackend::fetch("GET", backend->apiUrl() + "/media/live/playlist.m3u8").body;
    EXPECT_EQ(live.find("#EXT-X-ENDLIST"), std::string::npos);
    const auto at = live.find("#EXT-X-MEDIA-SEQUENCE:");
    return at == std::string::npos ? -1 : std::stoi(live.substr(at + 22));
  };
  const int first = sequence();
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_GT(sequence(), first);
  const auto segment = DemoBackend::fetch("GET", backend->apiUrl() + "/media/live/segment01.ts");
  EXPECT_EQ(segment.status, 200);
  EXPECT_GT(segment.body.size(), 1000u);
}

TEST_F(DemoBackendTest, WritesHostSettingsForItsOwnPorts) {
  EXPECT_NE(fileText("OrvaneTVSDKNetwork.plist").find("<string>" + backend->apiUrl() + "</string>"),
            std::string::npos);
  EXPECT_NE(fileText("OrvaneSDKFirebase.plist").find("<string>" + backend->databaseUrl() + "</string>"),
            std::string::npos);
  EXPECT_NE(fileText("OrvaneTVSDKKeen.plist").find("<string>" + backend->collectorUrl() + "</string>"),
            std::string::npos);
}

TEST_F(DemoBackendTest, BroadcasterPlaysItsTimelineWhileAViewerIsPresentAndClearsUpAfter) {
  const auto port = backend->databaseUrl().substr(17, backend->databaseUrl().find('?') - 17);
  PeerProcess viewer({"node", std::string(OTV_TEST_PEERS_DIR) + "/rtdb/client.js", port});
  ASSERT_TRUE(viewer.readLine(30).has_value());
  const std::string path = "channels/demo/streams/demo-live/viewers/test-viewer";
  viewer.writeLine(R"({"id":1,"op":"set","path":")" + path + R"(","value":{"channel":"demo","stream":"demo-live","viewer":"t"}})");
  EXPECT_TRUE(backend->waitForLine("broadcaster: add demo-image at ", 30));
  EXPECT_TRUE(backend->state()["viewers"].contains("test-viewer"));

  viewer.writeLine(R"({"id":2,"op":"remove","path":")" + path + R"("})");
  EXPECT_TRUE(backend->waitForLine("broadcaster: remove demo-poll-overlay at ", 30));
  EXPECT_TRUE(backend->state()["viewers"].empty());
  viewer.writeLine(R"({"id":3,"op":"get","path":"channels/demo/overlays"})");
  std::optional<std::string> answer;
  while ((answer = viewer.readLine(10)) && answer->find(R"("id":3)") == std::string::npos) {
  }
  ASSERT_TRUE(answer);
  const auto overlays = parseJson(*answer)["value"];
  EXPECT_TRUE(overlays.contains("demo-watermark"));
  EXPECT_FALSE(overlays.contains("demo-image"));
}

// The backend as a person starts it: on fixed ports, with its settings files in a scratch folder.
std::unique_ptr<PeerProcess> startBackend(int port, const std::string& settings, const std::string& media) {
  PeerProcess::Options quiet;
  quiet.showErrors = false;
  return std::make_unique<PeerProcess>(
      std::vector<std::string>{"python3", "-u", OTV_DEMO_BACKEND, "--port", std::to_string(port), "--settings-dir",
                               settings, "--media", media},
      quiet);
}

bool becomesReady(PeerProcess& backend) {
  while (auto line = backend.readLine(90)) {
    if (line->rfind("backend: ready ", 0) == 0) return true;
  }
  return false;
}

// Whether a connection of 127.0.0.1:`port` is in TIME-WAIT, from the kernel's table.
bool timeWaitOn(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (state == "06" && std::stoi(local.substr(local.find(':') + 1), nullptr, 16) == port) return true;
  }
  return false;
}

TEST(DemoBackendPorts, ExitsWithAClearStatusWhenAPortIsTakenOrTheMediaAreMissing) {
  const int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  socklen_t length = sizeof address;
  getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
  ScratchFolder settings;
  ScratchFolder noMedia;
  struct Case {
    const char* what;
    int port;
    std::string media;
  };
  for (const Case& each : {Case{"a port taken", ntohs(address.sin_port), OTV_DEMO_MEDIA},
                           Case{"no media", freeBackendPorts(), noMedia.path().string()}}) {
    SCOPED_TRACE(each.what);
    auto backend = startBackend(each.port, settings.path().string(), each.media);
    EXPECT_EQ(backend->waitForExit(30), 2);
  }
  close(taken);
}

TEST(DemoBackendPorts, StartsAgainOnItsPortsRightAfterStopping) {
  const int port = freeBackendPorts();
  ScratchFolder settings;
  auto first = startBackend(port, settings.path().string(), OTV_DEMO_MEDIA);
  ASSERT_TRUE(becomesReady(*first));
  // A viewer's kept-alive connection, as a player holds one, open while the backend stops: the
  // backend closes it first, and its side stays in TIME-WAIT for a while.
  const int viewer = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  ASSERT_EQ(connect(viewer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string request = "GET /channels/demo HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(write(viewer, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  char answer[4096];
  ASSERT_GT(read(viewer, answer, sizeof answer), 0);
  first->terminate();
  while (read(viewer, answer, sizeof answer) > 0) {
  }
  close(viewer);
  ASSERT_TRUE(timeWaitOn(port)) << "the test needs a connection in TIME-WAIT on the port";

  auto second = startBackend(port, settings.path().string(), OTV_DEMO_MEDIA);
  EXPECT_TRUE(becomesReady(*second)) << "a port with a connection in TIME-WAIT counted as taken";
}

}  // namespace
}  // namespace otvtest
