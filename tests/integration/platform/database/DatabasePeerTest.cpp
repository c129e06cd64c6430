#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "Platform/Database/Database.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Services/Database/OTVDatabaseService.h"
#include "integration/platform/database/NodeProcess.h"

namespace otvtest {

using namespace otv;
namespace {

using json = platform::foundation::Json;
using platform::database::Database;
using platform::database::DataSnapshot;
using platform::database::EventType;
using platform::runtime::RunLoop;
using Strings = std::vector<std::string>;

constexpr double kWait = 15;

class Recorder : public OTVDatabaseServiceDelegate {
 public:
  void channelDidChangeStatus(const std::string& channelId, const std::optional<std::string>& streamId,
                              bool live) override {
    reports.push_back("status " + channelId + " " + streamId.value_or("-") + " " + (live ? "true" : "false"));
  }
  void channelDidChangeOverlay(const std::string&, OTVDatabaseServiceOverlayOperation operation,
                               const OTVOverlay& overlay) override {
    reports.push_back(std::string(caseName(operation)) + " " + overlay.id.value_or("-") + " " +
                      overlay.name.value_or("-"));
  }
  void overlayDidChange(const std::string&, const std::string&, const OTVOverlay&) override {}
  Strings reports;
};

class DatabasePeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    peer = std::make_unique<RtdbPeer>();
    js = std::make_unique<JsClient>(peer->port());
    openOurs();
  }
  void TearDown() override {
    service.reset();
    database.reset();
    js.reset();
    peer.reset();
  }

  void openOurs() {
    database = Database::open(peer->databaseUrl());
    ASSERT_TRUE(database);
    service = OTVDatabaseService::make(database->root());
    service->setDelegate(recorder);
  }

  bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, kWait); }
  bool waitForReports(std::size_t count) {
    return waitFor([&] { return recorder->reports.size() >= count; });
  }

  static json overlay(const std::string& id, const std::string& name) {
    return {{"id", id}, {"name", name}, {"enabled", true}, {"live", true}, {"type", {{"name", "image"}}}};
  }

  std::unique_ptr<RtdbPeer> peer;
  std::unique_ptr<JsClient> js;
  std::shared_ptr<Database> database;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<OTVDatabaseService> service;
};

TEST_F(DatabasePeerTest, OverlaysWrittenByTheOtherClientArriveAsAddedChangedAndRemoved) {
  ASSERT_TRUE(js->set("channels/c1/overlays", {{"k2", overlay("o2", "second")}, {"k1", overlay("o1", "first")}}));
  service->startMonitoringOverlays("c1");
  ASSERT_TRUE(waitForReports(2));
  EXPECT_EQ(recorder->reports, (Strings{"added o1 first", "added o2 second"}));

  ASSERT_TRUE(js->set("channels/c1/overlays/k3", overlay("o3", "third")));
  ASSERT_TRUE(waitForReports(3));
  ASSERT_TRUE(js->set("channels/c1/overlays/k1/name", "renamed"));
  ASSERT_TRUE(waitForReports(4));
  ASSERT_TRUE(js->remove("channels/c1/overlays/k2"));
  ASSERT_TRUE(waitForReports(5));
  EXPECT_EQ(recorder->reports, (Strings{"added o1 first", "added o2 second", "added o3 third", "changed o1 renamed",
                                        "removed o2 second"}));

  // After the stop the server may go on sending; nothing more is reported.
  service->stopMonitoringOverlays("c1");
  ASSERT_TRUE(js->set("channels/c1/overlays/k4", overlay("o4", "fourth")));
  service->startMonitoringChannel("c1");
  ASSERT_TRUE(js->set("channels/c1/live", {{"id", "s1"}, {"live", true}}));
  ASSERT_TRUE(waitFor([&] { return recorder->reports.back() == "status c1 s1 true"; }));
  EXPECT_EQ(std::count_if(recorder->reports.begin(), recorder->reports.end(),
                          [](const std::string& r) { return r.find("o4") != std::string::npos; }),
            0);
}

// Our client hears a value's children in the order the firebase JS client hears them in: keys
// read as integers first, leading zeros and "-0" included, by value, then the shorter first; then
// the others by their UTF-16 code units (characters beyond U+FFFF before U+E000-U+FFFF). Of "-0"
// and "00", one value and one length, the service leaves the order unsaid: only one is here.
TEST_F(DatabasePeerTest, ChildrenComeInTheOrderTheJsClientHearsThemIn) {
  const Strings keys = {"\uE000",      "b",           "007", "-0", "1",          "01",     "0",
                        "000",         "-007",        "2",   "9",  "\U0001F600", "\uFFFF", "a\uFFFF",
                        "a\U00010000", "a",           "-1",  "10", "e\u0301",    "\u00E9", "2147483648",
                        "2147483647",  "-2147483649", "1e3", "+1", "-",          "A",      "\U00010000"};
  json value = json::object();
  for (const auto& key : keys) value[key] = 1;
  ASSERT_TRUE(js->set("order", value));
  const std::size_t before = js->process().lines().size();
  ASSERT_TRUE(js->process().call({{"op", "listen"}, {"path", "order"}}));
  Strings ours;
  database->root().child("order").observe(EventType::childAdded,
                                          [&](const DataSnapshot& snapshot) { ours.push_back(*snapshot.key()); });
  Strings theirs;
  ASSERT_TRUE(waitFor([&] {
    theirs.clear();
    for (std::size_t i = before; i < js->process().lines().size(); ++i) {
      auto line = json::parse(js->process().lines()[i], nullptr, false);
      if (line.is_object() && line.value("event", "") == "added") theirs.push_back(line["key"].get<std::string>());
    }
    return ours.size() == keys.size() && theirs.size() == keys.size();
  }));
  EXPECT_EQ(ours, theirs);
}

TEST_F(DatabasePeerTest, PresenceIsWrittenAndTheServerRemovesItWhenOurSocketCloses) {
  js->process().call({{"op", "listen"}, {"path", "channels/c1/streams/s1/viewers"}});
  service->registerConcurrentViewer("c1", "s1");
  auto added = js->process().waitForJson("event", "added", kWait);
  ASSERT_TRUE(added);
  EXPECT_EQ((*added)["key"].get<std::string>().size(), 20u);
  EXPECT_EQ((*added)["value"]["channel"], "c1");
  EXPECT_EQ((*added)["value"]["stream"], "s1");
  EXPECT_EQ((*added)["value"]["viewer"].get<std::string>().size(), 20u);

  // Our socket closes: the removal armed on the server runs.
  service.reset();
  database.reset();
  auto removed = js->process().waitForJson("event", "removed", kWait);
  ASSERT_TRUE(removed);
  EXPECT_EQ((*removed)["key"], (*added)["key"]);
  EXPECT_EQ(js->get("channels/c1/streams/s1/viewers"), json(nullptr));
}

// Each registration arms the removal of its record on the server for our disconnect; unregistering
// cancels it. Before, the server held one more for every stream switch, for as long as our socket
// lasted.
TEST_F(DatabasePeerTest, SwitchingStreamsManyTimesLeavesNoDisconnectOperationOnTheServer) {
  platform::runtime::LogCapture log;
  auto registrations = [&] {
    return std::count_if(log.lines().begin(), log.lines().end(),
                         [](const std::string& line) { return line.rfind("registerConcurrentViewer,", 0) == 0; });
  };
  constexpr int kSwitches = 100;
  for (int i = 0; i < kSwitches; ++i) {
    service->registerConcurrentViewer("c1", "s" + std::to_string(i));
    // Armed and written once the client reports it is connected: on the loop.
    ASSERT_TRUE(waitFor([&] { return registrations() == i + 1; }));
  }
  auto heldBecomes = [&](int expected) {
    std::optional<int> held;
    for (int tries = 0; tries < 100; ++tries) {
      held = peer->heldDisconnectOperations();
      if (held == expected) break;
      RunLoop::main().runUntil([] { return false; }, 0.1);
    }
    return held;
  };
  EXPECT_EQ(heldBecomes(1), 1) << "the current registration's removal only";
  service->unregisterConcurrentViewer();
  EXPECT_EQ(heldBecomes(0), 0);
  EXPECT_EQ(js->get("channels/c1/streams/s" + std::to_string(kSwitches - 1) + "/viewers"), json(nullptr));
}

// Whether each of this process's TCP sockets to 127.0.0.1:`port` sends what it is given at once
// (TCP_NODELAY), one entry per socket.
std::vector<bool> sendsAtOnce(int port) {
  std::vector<bool> found;
  DIR* descriptors = opendir("/proc/self/fd");
  if (!descriptors) return found;
  while (dirent* entry = readdir(descriptors)) {
    const int fd = std::atoi(entry->d_name);
    sockaddr_in peerAddress{};
    socklen_t length = sizeof peerAddress;
    if (fd <= 2 || getpeername(fd, reinterpret_cast<sockaddr*>(&peerAddress), &length) != 0) continue;
    if (peerAddress.sin_family != AF_INET || ntohs(peerAddress.sin_port) != port) continue;
    int noDelay = 0;
    length = sizeof noDelay;
    getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length);
    found.push_back(noDelay != 0);
  }
  closedir(descriptors);
  return found;
}

// A value longer than one frame goes out as a count and pieces. Each piece must leave at once: held
// back until the server acknowledged the one before, a write would wait on the server's delayed
// acknowledgement (about 40 ms) for every piece.
TEST_F(DatabasePeerTest, AWriteCutIntoPiecesArrivesWholeAndOurSocketSendsEachPieceAtOnce) {
  js->process().call({{"op", "listen"}, {"path", "big"}});
  const std::string text(50000, 'x');
  database->root().child("big/k").setValue(platform::foundation::JsonAccess::value({{"text", text}}));
  auto added = js->process().waitForJson("event", "added", kWait);
  ASSERT_TRUE(added);
  EXPECT_EQ((*added)["value"]["text"], text);
  EXPECT_EQ(sendsAtOnce(peer->port()), std::vector<bool>{true});
}

TEST_F(DatabasePeerTest, RecoversAfterTheServerRestarts) {
  bool connected = false;
  database->root().child(".info/connected").observe(EventType::value, [&](const DataSnapshot& s) {
    connected = s.integerValue() == 1;
  });
  ASSERT_TRUE(js->set("channels/c1/overlays/k1", overlay("o1", "before")));
  service->startMonitoringOverlays("c1");
  service->registerConcurrentViewer("c1", "s1");
  ASSERT_TRUE(waitForReports(1));
  ASSERT_TRUE(waitFor([&] { return connected; }));

  int port = peer->port();
  js.reset();
  peer.reset();
  ASSERT_TRUE(waitFor([&] { return !connected; }));

  // A fresh server on the same port holds other data; our client comes back on its own.
  peer = std::make_unique<RtdbPeer>(port);
  js = std::make_unique<JsClient>(port);
  ASSERT_TRUE(js->set("channels/c1/overlays/k2", overlay("o2", "after")));
  ASSERT_TRUE(waitFor([&] { return connected; }));
  ASSERT_TRUE(waitForReports(3));
  EXPECT_EQ(recorder->reports, (Strings{"added o1 before", "removed o1 before", "added o2 after"}));
  // The presence record is written again on the new server.
  ASSERT_TRUE(waitFor([&] {
    auto viewers = js->get("channels/c1/streams/s1/viewers");
    return viewers && viewers->is_object() && viewers->size() == 1;
  }));
}

}  // namespace
}  // namespace otvtest
