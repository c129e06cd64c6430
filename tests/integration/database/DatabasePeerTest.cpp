#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "NodeProcess.h"
#include "Platform/Database/Database.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Services/Database/OTVDatabaseService.h"

namespace otv::test {
namespace {

using nlohmann::json;
using platform::database::Database;
using platform::database::DataSnapshot;
using platform::database::EventType;
using platform::runtime::RunLoop;
using Strings = std::vector<std::string>;

constexpr double kWait = 15;

class Recorder : public OTVDatabaseServiceDelegate {
 public:
  void channelDidChangeStatus(const std::string& channelId, const std::optional<std::string>& streamId, bool live) override {
    reports.push_back("status " + channelId + " " + streamId.value_or("-") + " " + (live ? "true" : "false"));
  }
  void channelDidChangeOverlay(const std::string&, OTVDatabaseServiceOverlayOperation operation, const OTVOverlay& overlay) override {
    static const char* names[] = {"added", "changed", "removed"};
    reports.push_back(std::string(names[hashValue(operation)]) + " " + overlay.id.value_or("-") + " " +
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
  bool waitForReports(std::size_t count) { return waitFor([&] { return recorder->reports.size() >= count; }); }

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
}  // namespace otv::test
