#include <gtest/gtest.h>

#include <set>
#include <type_traits>
#include <unordered_set>

#include "Platform/Foundation/JsonDepth.h"
#include "unit/sdk/database/ServiceFixture.h"

namespace otvtest {

using namespace otv;
namespace {

using MonitoringTest = ServiceFixture;
using Strings = std::vector<std::string>;

TEST(OverlayOperationTest, EqualByCaseAndHashedByIndex) {
  EXPECT_EQ(OTVDatabaseServiceOverlayOperation::added, OTVDatabaseServiceOverlayOperation::added);
  EXPECT_NE(OTVDatabaseServiceOverlayOperation::added, OTVDatabaseServiceOverlayOperation::removed);
  EXPECT_EQ(hashValue(OTVDatabaseServiceOverlayOperation::added), 0u);
  EXPECT_EQ(hashValue(OTVDatabaseServiceOverlayOperation::changed), 1u);
  EXPECT_EQ(hashValue(OTVDatabaseServiceOverlayOperation::removed), 2u);
}

TEST_F(MonitoringTest, ChannelStatusIsReadFromTheLiveObject) {
  struct Case {
    const char* stored;
    const char* report;
    const char* line;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"id":"s1","live":true})", "status c1 s1 true",
            R"(monitorChannel info, channelId=c1, streamId=Optional("s1"), live:true)"},
           {"null", "status c1 <none> false", "monitorChannel info, channelId=c1, streamId=nil, live:false"},
           {R"({"id":5,"live":"yes"})", "status c1 <none> false", "monitorChannel info, channelId=c1, streamId=nil, live:false"},
           {R"({"id":"s2"})", "status c1 s2 false", R"(monitorChannel info, channelId=c1, streamId=Optional("s2"), live:false)"},
           {"[1,2]", "status c1 <none> false", "monitorChannel info, channelId=c1, streamId=nil, live:false"},
           {"3", "status c1 <none> false", "monitorChannel info, channelId=c1, streamId=nil, live:false"},
           // A server-made id cannot forge console lines: its control characters are escaped.
           {R"({"id":"s\nforged \"x\"\u001b","live":true})", "status c1 s\nforged \"x\"\x1b true",
            R"(monitorChannel info, channelId=c1, streamId=Optional("s\nforged \"x\"\u{1B}"), live:true)"},
       }) {
    SCOPED_TRACE(c.stored);
    server.set("channels/c1/live", c.stored);
    service->startMonitoringChannel("c1");
    settle();
    EXPECT_EQ(delegate->reports, Strings{c.report});
    EXPECT_EQ(log.lines(), Strings{c.line});
    service->stopMonitoringChannel("c1");
    delegate->reports.clear();
    log.clear();
  }
}

TEST_F(MonitoringTest, OverlaysFeedReportsExistingChildrenFirstThenEachChange) {
  server.set("channels/c1/overlays", R"({"k1":{"id":"o1","name":"first"},"k2":{"id":"o2","name":"second"}})");
  service->startMonitoringOverlays("c1");
  settle();
  server.set("channels/c1/overlays/k3", R"({"id":"o3","name":"third"})");
  settle();
  server.set("channels/c1/overlays/k1/name", R"("renamed")");
  settle();
  server.set("channels/c1/overlays/k2", "null");
  settle();
  server.set("channels/c1/overlays/k4", "7");
  settle();
  EXPECT_EQ(delegate->reports, (Strings{"overlays c1 added o1/first", "overlays c1 added o2/second",
                                        "overlays c1 added o3/third", "overlays c1 changed o1/renamed",
                                        "overlays c1 removed o2/second", "overlays c1 added <no id>/<no name>"}));
  EXPECT_EQ(log.lines(), (Strings{"monitorOverlays, channelId=c1, added", "monitorOverlays, channelId=c1, added",
                                  "monitorOverlays, channelId=c1, added", "monitorOverlays, channelId=c1, changed",
                                  "monitorOverlays, channelId=c1, removed", "monitorOverlays, channelId=c1, added"}));
}

// One record past the value bound a whole message once had (an answer may now hold thousands of
// records) is not decoded: it comes as disabled with its id, so an earlier state's view goes.
TEST_F(MonitoringTest, ARecordOfMoreValuesThanTheBoundComesAsDisabledWithItsIdAndOneLine) {
  service->startMonitoringOverlays("c1");
  server.set("channels/c1/overlays/k1", R"({"id":"o1","name":"first","enabled":true})");
  settle();
  std::string wide = R"({"id":"o1","name":"wide","enabled":true,"data":{"hotspots":[)";
  for (std::size_t i = 0; i < platform::foundation::kMaxJsonValues; ++i) wide += i ? ",1" : "1";
  server.set("channels/c1/overlays/k1", wide + "]}}");
  settle();
  server.set("channels/c1/overlays/k2", R"({"id":"o2","name":"second"})");
  settle();
  EXPECT_EQ(delegate->reports, (Strings{"overlays c1 added o1/first", "overlays c1 changed o1/<no name>",
                                        "overlays c1 added o2/second"}));
  EXPECT_EQ(log.lines(), (Strings{"monitorOverlays, channelId=c1, added",
                                  "OTVDatabaseService: the overlay record k1 holds more than 65536 values and is "
                                  "taken as disabled",
                                  "monitorOverlays, channelId=c1, changed", "monitorOverlays, channelId=c1, added"}));
}

TEST_F(MonitoringTest, WithoutADelegateLinesStillPrintAndALaterDelegateHearsLaterEvents) {
  service->setDelegate({});
  service->startMonitoringOverlay("c1", "o1");
  settle();
  EXPECT_EQ(log.lines(), Strings{"monitorOverlay, channelId=c1, overlayId=o1"});
  service->setDelegate(delegate);
  server.set("channels/c1/overlays/o1", R"({"id":"other","name":"n"})");
  settle();
  EXPECT_EQ(delegate->reports, Strings{"overlay c1 o1 other/n"});
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(MonitoringTest, StopsAddressTheExactPathsOfTheirStarts) {
  service->startMonitoringChannel("c1");
  service->startMonitoringOverlays("c1");
  service->startMonitoringOverlay("c1", "o1");
  settle();
  EXPECT_EQ(server.listenedPaths(), (std::set<std::string>{"/channels/c1/live", "/channels/c1/overlays",
                                                           "/channels/c1/overlays/o1"}));
  // Stopping the feed leaves the single-overlay monitor of one of its children running.
  service->stopMonitoringOverlays("c1");
  settle();
  EXPECT_EQ(server.listenedPaths(), (std::set<std::string>{"/channels/c1/live", "/channels/c1/overlays/o1"}));
  delegate->reports.clear();
  server.set("channels/c1/overlays/o1", R"({"id":"o1","name":"x"})");
  settle();
  EXPECT_EQ(delegate->reports, Strings{"overlay c1 o1 o1/x"});
  service->stopMonitoringOverlay("c1", "o1");
  service->stopMonitoringChannel("c1");
  settle();
  EXPECT_TRUE(server.listenedPaths().empty());
  delegate->reports.clear();
  server.set("channels/c1", R"({"live":{"id":"s"},"overlays":{"o1":{"id":"o1"}}})");
  settle();
  EXPECT_TRUE(delegate->reports.empty());
}

TEST_F(MonitoringTest, ARepeatedStartIsIgnoredUntilItsStop) {
  for (int i = 0; i < 3; ++i) service->startMonitoringOverlays("c1");
  settle();
  server.set("channels/c1/overlays/a", R"({"id":"a"})");
  settle();
  EXPECT_EQ(delegate->reports, Strings{"overlays c1 added a/<no name>"});
  service->stopMonitoringOverlays("c1");
  service->startMonitoringOverlays("c1");
  settle();
  EXPECT_EQ(delegate->reports, (Strings{"overlays c1 added a/<no name>", "overlays c1 added a/<no name>"}));
}

TEST_F(MonitoringTest, AWatchTheServerRefusesEndsSoALaterStartWatchesAgain) {
  server.setReadable("channels/c1", false);
  service->startMonitoringOverlays("c1");
  service->startMonitoringChannel("c1");
  settle();
  EXPECT_TRUE(server.listenedPaths().empty());
  EXPECT_TRUE(log.contains("Database: listening at /channels/c1/overlays was refused: permission_denied"));
  EXPECT_TRUE(delegate->reports.empty());

  server.setReadable("channels/c1", true);
  server.set("channels/c1", R"({"live":{"id":"s1","live":true},"overlays":{"k1":{"id":"o1"}}})");
  service->startMonitoringOverlays("c1");
  service->startMonitoringChannel("c1");
  settle();
  EXPECT_EQ(server.listenedPaths(), (std::set<std::string>{"/channels/c1/overlays", "/channels/c1/live"}));
  EXPECT_EQ(delegate->reports, (Strings{"overlays c1 added o1/<no name>", "status c1 s1 true"}));
}

TEST(DatabaseServiceOwnershipTest, AServiceCanOnlyBeMadeShared) {
  // Its observers hold it weakly (weak_from_this), which reaches only a service owned by a
  // shared pointer.
  EXPECT_FALSE(std::is_default_constructible_v<OTVDatabaseService>);
  EXPECT_FALSE((std::is_constructible_v<OTVDatabaseService, platform::database::Reference>));
  otvtest::TestEnvironment env;
  auto database = platform::database::Database::open(otvtest::TestEnvironment::kDatabaseUrl, env.databaseServer().factory());
  auto service = OTVDatabaseService::make(database->root());
  EXPECT_NO_THROW(service->startMonitoringChannel("c1"));
}

TEST_F(MonitoringTest, UnusableIdsAreRefusedWithOneLine) {
  const std::vector<std::pair<std::string, std::string>> ids = {
      {"", R"("")"},       {"a/b", R"("a/b")"}, {"a.b", R"("a.b")"}, {"a#", R"("a#")"},
      {"$a", R"("$a")"},   {"a[", R"("a[")"},   {"a]", R"("a]")"},   {"a\nb", R"("a\nb")"},
      // Not UTF-8: such ids would all land under one replacement-character key.
      {"a\xff", R"("a\x{FF}")"}, {"\xc3(", R"("\x{C3}(")"},
      // Longer than the database's 768-byte keys.
      {std::string(769, 'k'), "\"" + std::string(769, 'k') + "\""},
  };
  for (const auto& [id, shown] : ids) {
    SCOPED_TRACE(shown);
    log.clear();
    service->startMonitoringChannel(id);
    service->startMonitoringOverlays(id);
    service->startMonitoringOverlay("c1", id);
    service->stopMonitoringOverlay(id, "o1");
    service->registerConcurrentViewer("c1", id);
    settle();
    EXPECT_EQ(log.lines(), (Strings{
                               "OTVDatabaseService, startMonitoringChannel: refused the unusable id channelId=" + shown,
                               "OTVDatabaseService, startMonitoringOverlays: refused the unusable id channelId=" + shown,
                               "OTVDatabaseService, startMonitoringOverlay: refused the unusable id overlayId=" + shown,
                               "OTVDatabaseService, stopMonitoringOverlay: refused the unusable id channelId=" + shown,
                               "OTVDatabaseService, registerConcurrentViewer: refused the unusable id streamId=" + shown,
                           }));
  }
  EXPECT_TRUE(server.listenedPaths().empty());
  EXPECT_EQ(server.value("/"), "null");
}

// Two services on one client (the process-wide player's and a host's own) watch the same
// locations: stopping, unregistering or letting go of one leaves the other's watches running.
TEST_F(MonitoringTest, TwoServicesOnOneClientEachEndOnlyTheirOwnWatches) {
  auto otherDelegate = std::make_shared<RecordingDelegate>();
  auto other = OTVDatabaseService::make(database->root());
  other->setDelegate(otherDelegate);
  for (const auto& each : {service, other}) {
    each->startMonitoringChannel("c1");
    each->startMonitoringOverlays("c1");
    each->startMonitoringOverlay("c1", "k1");
    each->registerConcurrentViewer("c1", "s1");
  }
  settle();
  service->stopMonitoringChannel("c1");
  service->stopMonitoringOverlays("c1");
  service->stopMonitoringOverlay("c1", "k1");
  service->unregisterConcurrentViewer();
  settle();
  delegate->reports.clear();
  otherDelegate->reports.clear();
  server.set("channels/c1/live", R"({"id":"s1","live":true})");
  server.set("channels/c1/overlays/k1", R"({"id":"o1","name":"first"})");
  settle();
  const Strings heard = {"status c1 s1 true", "overlays c1 added o1/first", "overlay c1 k1 o1/first"};
  EXPECT_EQ(otherDelegate->reports, heard);
  EXPECT_TRUE(delegate->reports.empty());
  // Letting go of a service ends its watches only, and the one left can still stop its own.
  otherDelegate->reports.clear();
  service->startMonitoringOverlays("c1");
  settle();
  service.reset();
  server.set("channels/c1/overlays/k2", R"({"id":"o2","name":"second"})");
  settle();
  EXPECT_EQ(otherDelegate->reports, Strings{"overlays c1 added o2/second"});
  other->stopMonitoringOverlays("c1");
  server.set("channels/c1/overlays/k3", R"({"id":"o3","name":"third"})");
  settle();
  EXPECT_EQ(otherDelegate->reports, Strings{"overlays c1 added o2/second"});
}

}  // namespace
}  // namespace otvtest
