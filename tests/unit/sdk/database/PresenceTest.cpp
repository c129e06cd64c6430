#include <gtest/gtest.h>

#include "Platform/Foundation/Json.h"

#include "Helpers/Identifier.h"
#include "Platform/Database/Connection.h"
#include "unit/sdk/database/ServiceFixture.h"
#include "support/Json.h"

namespace otvtest {

using namespace otv;
namespace {

using json = platform::foundation::Json;
using Strings = std::vector<std::string>;

class PresenceTest : public ServiceFixture {
 protected:
  json viewers(const std::string& stream = "s1") {
    return parseJson(server.value("channels/c1/streams/" + stream + "/viewers"));
  }
  std::string viewerId() { return Identifier::instance()->getValue().value_or(""); }
  // Drops the connection and lets the client come back.
  void reconnect() {
    server.dropConnections();
    settle();
    loop->advance(platform::database::Connection::kMinBackoffSeconds);
    settle();
  }
};

TEST_F(PresenceTest, TheRecordIsWrittenOnceConnectedAndRemovedByTheServerWhenTheClientGoes) {
  server.dropConnections();
  server.setAccepting(false);
  settle();
  service->registerConcurrentViewer("c1", "s1");
  settle();
  EXPECT_TRUE(viewers().is_null());
  EXPECT_TRUE(log.lines().empty());
  server.setAccepting(true);
  loop->advance(platform::database::Connection::kMinBackoffSeconds);
  settle();
  auto all = viewers();
  ASSERT_EQ(all.size(), 1u);
  auto record = all.begin();
  EXPECT_EQ(record.key().size(), 20u);
  EXPECT_EQ(record.value(), (json{{"channel", "c1"}, {"stream", "s1"}, {"viewer", viewerId()}}));
  EXPECT_EQ(log.lines(), Strings{"registerConcurrentViewer, channelId=c1, streamId=s1"});
  // The client goes away: the server runs the armed removal.
  database.reset();
  settle();
  EXPECT_TRUE(viewers().is_null());
}

TEST_F(PresenceTest, EveryReconnectionWritesTheRecordAgain) {
  service->registerConcurrentViewer("c1", "s1");
  settle();
  auto first = viewers();
  reconnect();
  EXPECT_EQ(viewers(), first);
  EXPECT_EQ(log.lines(), (Strings{"registerConcurrentViewer, channelId=c1, streamId=s1",
                                  "registerConcurrentViewer, channelId=c1, streamId=s1"}));
}

TEST_F(PresenceTest, ANewRegistrationReplacesTheCurrentOne) {
  service->registerConcurrentViewer("c1", "s1");
  settle();
  auto firstViewer = viewers("s1").front()["viewer"];
  service->registerConcurrentViewer("c1", "s2");
  settle();
  EXPECT_TRUE(viewers("s1").is_null());
  ASSERT_EQ(viewers("s2").size(), 1u);
  EXPECT_EQ(viewers("s2").front()["viewer"], firstViewer);
  log.clear();
  reconnect();
  EXPECT_TRUE(viewers("s1").is_null());
  EXPECT_EQ(viewers("s2").size(), 1u);
  EXPECT_EQ(log.lines(), Strings{"registerConcurrentViewer, channelId=c1, streamId=s2"});
}

TEST_F(PresenceTest, AfterUnregisteringNothingIsWritten) {
  service->unregisterConcurrentViewer();  // nothing registered: nothing happens
  settle();
  EXPECT_TRUE(log.lines().empty());
  service->registerConcurrentViewer("c1", "s1");
  settle();
  service->unregisterConcurrentViewer();
  settle();
  EXPECT_TRUE(viewers().is_null());
  log.clear();
  reconnect();
  EXPECT_TRUE(viewers().is_null());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(PresenceTest, OnlyAReportOfOneWrites) {
  service->registerConcurrentViewer("c1", "s1");
  settle();
  log.clear();
  // A drop reports false: nothing written, no line (the record was removed by the server).
  server.dropConnections();
  settle();
  EXPECT_TRUE(viewers().is_null());
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace otvtest
