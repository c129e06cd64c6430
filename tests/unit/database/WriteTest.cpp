/*
 * Checks that database writes reach the server as requests of the right action, path and body, in
 * the order they were made. This includes writes made offline or left unacknowledged across a
 * reconnect. The last test runs two clients against a FakeServer and checks that an armed
 * onDisconnect removal is applied when one client goes away.
 */
#include <gtest/gtest.h>

#include "DatabaseFixture.h"
#include "Testing/Database/FakeServer.h"
#include "Platform/Foundation/JsonObject.h"

namespace platform::database::test {
namespace {

using WriteTest = DatabaseFixture;

TEST_F(WriteTest, WritesGoOutAsTheirRequests) {
  hello();
  auto viewer = database->root().child("channels/c1/streams/s1/viewers/").childByAutoId();
  // An auto id key is 20 characters long, so the path checked below has a known shape.
  ASSERT_EQ(viewer.key()->size(), 20u);
  viewer.onDisconnectRemoveValue();
  viewer.setValue(std::map<std::string, std::string>{{"channel", "c1"}, {"viewer", "v"}});
  viewer.cancelDisconnectOperations();
  database->root().child("a").updateChildValues(*foundation::JsonObject::parse(R"({"b/c":1,"d":null})"));
  viewer.removeValue();
  std::string at = "/channels/c1/streams/s1/viewers/" + *viewer.key();
  std::vector<json> bodies;
  std::vector<std::string> actions;
  for (auto& request : requests()) {
    actions.push_back(request["a"]);
    bodies.push_back(request["b"]);
  }
  // Set and remove both go out as "p", with remove carrying null; the disconnect arm and its
  // cancel are "o" and "oc", and the update is "m".
  EXPECT_EQ(actions, (std::vector<std::string>{"o", "p", "oc", "m", "p"}));
  EXPECT_EQ(bodies[0], (json{{"p", at}, {"d", nullptr}}));
  EXPECT_EQ(bodies[1], (json{{"p", at}, {"d", {{"channel", "c1"}, {"viewer", "v"}}}}));
  EXPECT_EQ(bodies[2]["p"], at);
  // Update keys are sent as given, including a slash path and a null value.
  EXPECT_EQ(bodies[3], (json{{"p", "/a"}, {"d", {{"b/c", 1}, {"d", nullptr}}}}));
  EXPECT_EQ(bodies[4], (json{{"p", at}, {"d", nullptr}}));
}

TEST_F(WriteTest, WritesMadeOfflineOrLeftUnacknowledgedGoAfterTheNextHello) {
  auto a = database->root().child("a");
  a.setValue(std::map<std::string, std::string>{{"n", "1"}});
  // Before hello nothing is sent; the write waits.
  EXPECT_TRUE(requests().empty());
  hello();
  auto first = requests();
  ASSERT_EQ(first.size(), 1u);
  a.child("x").removeValue();
  acknowledge(first[0]["r"]);
  socket()->end();
  database->root().child("b").removeValue();
  // Advancing by the minimum backoff lets the connection try again, so the next hello is heard.
  loop->advance(Connection::kMinBackoffSeconds);
  hello();
  // The acknowledged write stays done; the unacknowledged one goes first, then the offline one.
  EXPECT_EQ(requestLines(), (std::vector<std::string>{"p /a/x", "p /b"}));
}

TEST_F(WriteTest, AWriteMadeWhenTheConnectionComesBackGoesAfterTheWritesThatWaitedForIt) {
  auto a = database->root().child("a");
  a.setValue(std::map<std::string, std::string>{{"n", "offline"}});
  database->root().child(".info/connected").observe(EventType::value, [&](const DataSnapshot& snapshot) {
    if (snapshot.integerValue() == 1) a.setValue(std::map<std::string, std::string>{{"n", "connected"}});
  });
  // Runs pending work so the observer is in place before the connection comes up.
  loop->runPending();
  hello();
  std::vector<std::string> written;
  for (auto& request : requests()) written.push_back(request["b"]["d"]["n"]);
  // The write made from the connected callback goes after the one that waited offline.
  EXPECT_EQ(written, (std::vector<std::string>{"offline", "connected"}));
}

TEST(FakeServerTest, RunsWhatAClientArmedWhenItsSocketCloses) {
  auto loop = std::make_shared<runtime::ManualRunLoop>();
  runtime::ScopedService<runtime::RunLoop> scoped{runtime::RunLoop::service(), loop};
  FakeServer server;
  server.set("rooms/r1", R"({"title":"x"})");
  auto writer = Database::open("http://db.test?ns=test", server.factory());
  auto watcher = Database::open("http://db.test?ns=test", server.factory());
  std::vector<std::string> seen;
  watcher->root().child("rooms").observe(EventType::childAdded, [&](const DataSnapshot& s) { seen.push_back("+" + *s.key()); });
  watcher->root().child("rooms").observe(EventType::childRemoved, [&](const DataSnapshot& s) { seen.push_back("-" + *s.key()); });
  // Delivers the existing child, giving "+r1", before the writer adds its own.
  loop->runPending();
  auto mine = writer->root().child("rooms/mine");
  mine.onDisconnectRemoveValue();
  mine.setValue(std::map<std::string, std::string>{{"who", "me"}});
  loop->runPending();
  EXPECT_EQ(server.value("rooms/mine"), R"({"who":"me"})");
  EXPECT_EQ(seen, (std::vector<std::string>{"+r1", "+mine"}));
  // Dropping the writer closes its socket; the server then runs the armed removal, which the
  // watcher sees as "-mine".
  writer.reset();
  loop->runPending();
  EXPECT_EQ(server.value("rooms/mine"), "null");
  EXPECT_EQ(seen, (std::vector<std::string>{"+r1", "+mine", "-mine"}));
}

}  // namespace
}  // namespace platform::database::test
