/*
 * Tests how database observers hear changes from a fake server. The fixture's hello, watch and
 * push drive one socket and a manual loop, and each Seen records an event name, key and value. On
 * each change, child events come in a fixed order: removals, then additions, then changes, and the
 * value event comes last. New observers of a known location get its current state on a later loop
 * turn. requestLines shows the listen and unlisten lines sent to the server, one listen per path.
 */
#include <gtest/gtest.h>

#include "unit/platform/database/DatabaseFixture.h"
#include "Platform/Runtime/Log.h"

namespace otvtest {

using namespace platform;
using namespace platform::database;
namespace {

using ListenTest = DatabaseFixture;

// Keys sort with numeric keys first, compared as numbers ("2" before "10"), and text keys after
// them ("a" before "b"). The value event follows all the child events.
TEST_F(ListenTest, ExistingChildrenArriveAsAddedInKeyOrderThenTheValue) {
  hello();
  std::vector<Seen> seen;
  watch("list", kAllEvents, seen);
  push("list", {{"b", 1}, {"10", 2}, {"2", 3}, {"a", {{"x", 1}}}});
  EXPECT_EQ(seen, (std::vector<Seen>{{"added", "2", 3},
                                     {"added", "10", 2},
                                     {"added", "a", {{"x", 1}}},
                                     {"added", "b", 1},
                                     {"value", "list", {{"b", 1}, {"10", 2}, {"2", 3}, {"a", {{"x", 1}}}}}}));
}

// Each case starts from a fresh connection and the listen at "list". The value is set to `before`,
// and only the events of the second push are compared.
TEST_F(ListenTest, EachChangeReportsRemovedThenAddedThenChangedThenValue) {
  struct Case {
    const char* name;
    json before;
    json pushPath;  // path of the push ("list" or below)
    json data;
    std::vector<Seen> expected;  // after the starting events
  };
  // Shared starting value. In the "push above the listen" case, its "3" and "b" are removed in key
  // order, numeric key first.
  const json start = {{"a", 1}, {"b", {{"x", 1}}}, {"3", "c"}};
  // "listing" shares a prefix with "list" but is not below it, so it is not heard. In "list
  // thinned", [a,null,c,null,e] minus index 2 keeps 2 of its 5 indices and reads as the object
  // {"0":"a","4":"e"}. Removing the only grandchild b/x empties b, so b itself is reported
  // removed.
  std::vector<Case> cases = {
      {"whole value replaced",
       start,
       "list",
       {{"b", {{"x", 2}}}, {"3", "c"}, {"1", "new"}, {"z", true}},
       {{"removed", "a", 1},
        {"added", "1", "new"},
        {"added", "z", true},
        {"changed", "b", {{"x", 2}}},
        {"value", "list", {{"b", {{"x", 2}}}, {"3", "c"}, {"1", "new"}, {"z", true}}}}},
      {"deep change below a child",
       start,
       "list/b/x",
       5,
       {{"changed", "b", {{"x", 5}}}, {"value", "list", {{"a", 1}, {"b", {{"x", 5}}}, {"3", "c"}}}}},
      {"child deleted by null",
       start,
       "list/3",
       nullptr,
       {{"removed", "3", "c"}, {"value", "list", {{"a", 1}, {"b", {{"x", 1}}}}}}},
      {"last grandchild deleted removes the child",
       start,
       "list/b/x",
       nullptr,
       {{"removed", "b", {{"x", 1}}}, {"value", "list", {{"a", 1}, {"3", "c"}}}}},
      {"same value again", start, "list", start, {}},
      {"empty object reads as nothing", start, "list/a", json::object(), {{"removed", "a", 1},
                                                                            {"value", "list", {{"b", {{"x", 1}}}, {"3", "c"}}}}},
      {"push above the listen", start, "", {{"list", {{"a", 2}}}, {"other", 1}},
       {{"removed", "3", "c"}, {"removed", "b", {{"x", 1}}}, {"changed", "a", 2}, {"value", "list", {{"a", 2}}}}},
      {"unrelated path", start, "listing", 1, {}},
      {"write into a list", json::array({"x", "y"}), "list/1", "z",
       {{"changed", "1", "z"}, {"value", "list", json::array({"x", "z"})}}},
      {"list grown by one", json::array({"x"}), "list/1", "y",
       {{"added", "1", "y"}, {"value", "list", json::array({"x", "y"})}}},
      {"write into a list below a child", {{"o1", {{"spots", json::array({{{"href", "a"}}, {{"href", "b"}}})}}}},
       "list/o1/spots/1/href", "c",
       {{"changed", "o1", {{"spots", json::array({{{"href", "a"}}, {{"href", "c"}}})}}},
        {"value", "list", {{"o1", {{"spots", json::array({{{"href", "a"}}, {{"href", "c"}}})}}}}}}},
      {"list thinned to under half its indices reads as an object", json::array({"a", nullptr, "c", nullptr, "e"}),
       "list/2", nullptr,
       {{"removed", "2", "c"}, {"value", "list", {{"0", "a"}, {"4", "e"}}}}},
      {"list element deleted", json::array({"x", "y"}), "list/0", nullptr,
       {{"removed", "0", "x"}, {"value", "list", {{"1", "y"}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous case's observer, so only the one watch below reports.
    database->root().child("list").removeAllObservers();
    hello();
    std::vector<Seen> seen;
    watch("list", kAllEvents, seen);
    push("list", c.before);
    // Discards the events that set `before`, so the comparison covers only the change.
    seen.clear();
    // The path is stored as json, and an empty string pushes at the root.
    push(c.pushPath.get<std::string>(), c.data);
    EXPECT_EQ(seen, c.expected);
    // Ending the socket and running to the reconnect timer gives the next case's hello a new
    // socket.
    socket()->end();
    loop->advanceToNextTimer();
  }
}

TEST_F(ListenTest, MergePushesSetEachNamedChild) {
  hello();
  std::vector<Seen> seen;
  watch("o", kAllEvents, seen);
  push("o", {{"a", 1}, {"b", 2}});
  seen.clear();
  // The "m" action merges. Each key names a child path ("c/d" creates c), and null deletes a. The
  // events still come removed, added, changed.
  push("o", {{"a", nullptr}, {"c/d", 3}, {"b", 4}}, "m");
  EXPECT_EQ(seen, (std::vector<Seen>{{"removed", "a", 1},
                                     {"added", "c", {{"d", 3}}},
                                     {"changed", "b", 4},
                                     {"value", "o", {{"b", 4}, {"c", {{"d", 3}}}}}}));
}

// A child key the server's text repeats is one child, with the last value; once removed, it is gone.
TEST_F(ListenTest, AChildKeyRepeatedInThePushedTextIsOneChildWithTheLastValue) {
  hello();
  std::vector<Seen> seen;
  watch("o", kAllEvents, seen);
  // The raw text repeats "o1". Only the last value, {"on":true}, is kept, and deleting it leaves
  // "o" null.
  socket()->deliver(R"({"t":"d","d":{"a":"d","b":{"p":"o","d":{"o1":{"on":false},"o1":{"on":true}}}}})");
  loop->runPending();
  push("o/o1", nullptr);
  EXPECT_EQ(seen, (std::vector<Seen>{{"added", "o1", {{"on", true}}},
                                     {"value", "o", {{"o1", {{"on", true}}}}},
                                     {"removed", "o1", {{"on", true}}},
                                     {"value", "o", nullptr}}));
}

// Traced: the first push gives only a value. Setting x to 5 gives a's change, then the value.
// Deleting b gives its removal with 2, then the value. Setting x to 6 gives the change and the
// value. That makes seven snapshots, each still holding what it held when delivered.
TEST_F(ListenTest, SnapshotsKeptByACallbackKeepTheirValueThroughLaterChanges) {
  hello();
  std::vector<DataSnapshot> kept;
  for (auto type : {EventType::value, EventType::childChanged, EventType::childRemoved}) {
    database->root().child("o").observe(type, [&kept](const DataSnapshot& snapshot) { kept.push_back(snapshot); });
  }
  push("o", {{"a", {{"x", 1}}}, {"b", 2}});
  push("o/a/x", 5);
  push("o/b", nullptr);
  push("o/a/x", 6);
  std::vector<json> values;
  for (const auto& snapshot : kept) values.push_back(foundation::JsonAccess::json(snapshot.value()));
  EXPECT_EQ(values, (std::vector<json>{{{"a", {{"x", 1}}}, {"b", 2}},
                                       {{"x", 5}},
                                       {{"a", {{"x", 5}}}, {"b", 2}},
                                       2,
                                       {{"a", {{"x", 5}}}},
                                       {{"x", 6}},
                                       {{"a", {{"x", 6}}}}}));
}

// The second observer gets the known children and value on the next loop turn, not inside observe.
// The first observer is not told them again.
TEST_F(ListenTest, ALaterObserverGetsTheKnownValueOnTheLoopNotInsideTheCall) {
  hello();
  std::vector<Seen> first, second;
  watch("o", {EventType::childAdded}, first);
  push("o", {{"k1", 1}, {"k2", 2}});
  watch("o", {EventType::childAdded, EventType::value}, second);
  EXPECT_TRUE(second.empty());
  loop->runPending();
  EXPECT_EQ(second, (std::vector<Seen>{{"added", "k1", 1}, {"added", "k2", 2}, {"value", "o", {{"k1", 1}, {"k2", 2}}}}));
  EXPECT_EQ(first.size(), 2u);
  // One listen per path: the second observer sent nothing.
  EXPECT_EQ(requestLines(), (std::vector<std::string>{"q /o"}));
}

// k2 arrives before the second observer's starting events run. The test checks that the observer
// hears k2 once, not once in its starting events and again as a change.
TEST_F(ListenTest, AChangeBeforeTheStartingEventsRunIsNotReportedTwice) {
  hello();
  std::vector<Seen> first, second;
  watch("o", {EventType::childAdded}, first);
  push("o", {{"k1", 1}});
  watch("o", {EventType::childAdded}, second);
  socket()->deliver(json{{"t", "d"}, {"d", {{"a", "d"}, {"b", {{"p", "o/k2"}, {"d", 2}}}}}}.dump());
  loop->runPending();
  EXPECT_EQ(second, (std::vector<Seen>{{"added", "k1", 1}, {"added", "k2", 2}}));
  EXPECT_EQ(first, (std::vector<Seen>{{"added", "k1", 1}, {"added", "k2", 2}}));
}

// Removing the parent's observers unlistens only "c/overlays". The listen at o1 stays, so a later
// push there still reaches the child observer.
TEST_F(ListenTest, RemovingObserversUnlistensAndLaterPushesAreIgnored) {
  hello();
  std::vector<Seen> parent, child;
  watch("c/overlays", kAllEvents, parent);
  watch("c/overlays/o1", {EventType::value}, child);
  push("c/overlays", {{"o1", {{"n", 1}}}});
  database->root().child("c").child("overlays").removeAllObservers();
  EXPECT_EQ(requestLines(), (std::vector<std::string>{"q /c/overlays", "q /c/overlays/o1", "n /c/overlays"}));
  parent.clear();
  child.clear();
  // The server may go on sending for the old listen: only the remaining one hears of it.
  push("c/overlays", {{"o1", {{"n", 2}}}, {"o2", 1}});
  EXPECT_TRUE(parent.empty());
  EXPECT_EQ(child, (std::vector<Seen>{{"value", "o1", {{"n", 2}}}}));
  // Removing at a path nobody observes sends nothing.
  database->root().child("nothing").removeAllObservers();
  EXPECT_EQ(requestLines().size(), 3u);
}

// The childAdded callback for "a" removes every observer of "o". The test checks that b's added
// event and the value observer, registered later, are not called.
TEST_F(ListenTest, AnObserverRemovedByAnEarlierCallbackOfTheSameChangeHearsNothing) {
  hello();
  std::vector<Seen> seen;
  database->root().child("o").observe(EventType::childAdded, [&](const DataSnapshot&) {
    database->root().child("o").removeAllObservers();
    seen.push_back({"added", "", nullptr});
  });
  watch("o", {EventType::value}, seen);
  push("o", {{"a", 1}, {"b", 2}});
  EXPECT_EQ(seen.size(), 1u);
}

// After the socket ends and the minimum backoff passes, a second socket opens and the listen is
// sent again. Child "a" is unchanged in the new push, so no event names it.
TEST_F(ListenTest, ListensGoAgainAfterAReconnectAndOnlyRealChangesAreReported) {
  hello();
  std::vector<Seen> seen;
  watch("o", kAllEvents, seen);
  push("o", {{"a", 1}, {"b", 2}});
  seen.clear();
  socket()->end();
  loop->advance(Connection::kMinBackoffSeconds);
  ASSERT_EQ(network.sockets().size(), 2u);
  hello();
  EXPECT_EQ(requestLines(), (std::vector<std::string>{"q /o"}));
  push("o", {{"a", 1}, {"b", 3}, {"c", 4}});
  EXPECT_EQ(seen, (std::vector<Seen>{{"added", "c", 4}, {"changed", "b", 3}, {"value", "o", {{"a", 1}, {"b", 3}, {"c", 4}}}}));
}

// The connected flag is local. It starts false, delivered on the loop, turns true at the hello and
// false when the socket ends.
TEST_F(ListenTest, ConnectedIsFalseUntilTheHelloAndFollowsTheConnection) {
  std::vector<Seen> seen;
  watch(".info/connected", {EventType::value}, seen);
  EXPECT_TRUE(seen.empty());
  loop->runPending();
  EXPECT_EQ(seen, (std::vector<Seen>{{"value", "connected", false}}));
  hello();
  EXPECT_EQ(seen.back().value, true);
  std::vector<Seen> late;
  watch(".info/connected", {EventType::value}, late);
  loop->runPending();
  EXPECT_EQ(late, (std::vector<Seen>{{"value", "connected", true}}));
  socket()->end();
  EXPECT_EQ(seen.back().value, false);
  EXPECT_EQ(seen.size(), 3u);
  // Nothing about it goes to the server.
  EXPECT_TRUE(requests().empty());
}

// The '.' in "a.b" makes the path invalid. Observing or writing through it only logs a line and
// sends nothing, and .info paths refuse writes.
TEST_F(ListenTest, InvalidPathsDoNothingButWriteALine) {
  runtime::LogCapture log;
  hello();
  auto bad = database->root().child("channels/a.b");
  EXPECT_FALSE(bad.isValid());
  EXPECT_TRUE(log.contains("Database: invalid path \"/\" + \"channels/a.b\""));
  bad.observe(EventType::value, [](const DataSnapshot&) { ADD_FAILURE(); });
  bad.setValue(std::map<std::string, std::string>{{"a", "b"}});
  bad.child("ok").removeValue();
  database->root().child(".info/connected").setValue(std::map<std::string, std::string>{});
  EXPECT_TRUE(log.contains("Database: setValue ignored for the invalid path /channels/a.b"));
  EXPECT_TRUE(log.contains("Database: setValue ignored: /.info/connected is read-only"));
  EXPECT_TRUE(requests().empty());
}

// Each case drops the database from inside a callback, with a write still pending.
TEST_F(ListenTest, ACallbackMayDropTheLastHandleOnTheDatabase) {
  // Dropped from a data push (the first value, or one replacing a value held), from the hello's
  // connected report, and from a reset's lost report.
  for (const std::string when : {"push", "push again", "hello", "reset"}) {
    SCOPED_TRACE(when);
    // Reopens the database dropped by the previous case.
    if (!database) database = Database::open("http://db.test?ns=test", network.factory());
    if (when != "hello") hello();
    database->root().child("o").removeValue();  // a write waiting or in flight
    bool called = false;
    auto drop = [&](const DataSnapshot& snapshot) {
      // "push" drops on the first value, and "push again" drops only on the replacing value 2. For
      // "hello", connected starts false and drops at true (1). For "reset", it starts true and
      // drops when it turns false.
      if (when == "push" || (when == "push again" && snapshot.integerValue() == 2) ||
          (when != "push again" && (when == "hello") == (snapshot.integerValue() == 1))) {
        database.reset();
        called = true;
      }
    };
    loop->runPending();
    // Starts-with test: both "push" and "push again" match.
    const bool pushes = when.rfind("push", 0) == 0;
    database->root().child(pushes ? "o" : ".info/connected").observe(EventType::value, drop);
    loop->runPending();
    auto lastSocket = socket();
    if (when == "push again") push("o", 1);
    if (pushes) push("o", when == "push" ? 1 : 2);
    if (when == "hello") hello();
    // A control message of type "r" redirects to another host, which loses the connection.
    if (when == "reset") deliver({{"t", "c"}, {"d", {{"t", "r"}, {"d", "other.test"}}}});
    EXPECT_TRUE(called);
    // Dropping the last handle closes the socket from the client side.
    EXPECT_TRUE(lastSocket->closedByClient());
  }
}

// One observer goes by its handle: the others of its location stay, and the location is no
// longer listened to once its last observer goes.
TEST_F(ListenTest, RemovingOneObserverByItsHandleKeepsTheOthersOfItsLocation) {
  // Handles are not tied to a path: removing from "other/path" still removes `one`. A second
  // removal, and handle 0, change nothing. The unlisten "n /a" is sent only when `two`, the last
  // observer of "a", goes.
  hello();
  std::vector<Seen> first, second;
  auto handleOf = [&](std::vector<Seen>& seen) {
    return database->root().child("a").observe(EventType::value, [&seen](const DataSnapshot& snapshot) {
      seen.push_back({"value", snapshot.key().value_or(""), foundation::JsonAccess::json(snapshot.value())});
    });
  };
  const auto one = handleOf(first);
  const auto two = handleOf(second);
  ASSERT_NE(one, 0u);
  ASSERT_NE(one, two);
  push("a", 1);
  database->root().child("other/path").removeObserver(one);
  database->root().removeObserver(one);  // already gone: nothing
  database->root().removeObserver(0);
  push("a", 2);
  EXPECT_EQ(first, (std::vector<Seen>{{"value", "a", 1}}));
  EXPECT_EQ(second, (std::vector<Seen>{{"value", "a", 1}, {"value", "a", 2}}));
  EXPECT_EQ(requestLines(), (std::vector<std::string>{"q /a"}));
  database->root().removeObserver(two);
  EXPECT_EQ(requestLines(), (std::vector<std::string>{"q /a", "n /a"}));
  push("a", 3);
  EXPECT_EQ(second.size(), 2u);
}

}  // namespace
}  // namespace otvtest
