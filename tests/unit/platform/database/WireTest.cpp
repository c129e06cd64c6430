#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Database/Connection.h"
#include "Platform/Foundation/JsonDepth.h"
#include "Platform/Foundation/JsonObject.h"
#include "Platform/Runtime/Log.h"
#include "unit/platform/database/DatabaseFixture.h"

namespace otvtest {

using namespace platform;
using namespace platform::database;
namespace {

using WireTest = DatabaseFixture;

TEST_F(WireTest, ConnectsToTheConfiguredHostAndFollowsTheHostOfTheHello) {
  ASSERT_EQ(network.sockets().size(), 1u);
  EXPECT_EQ(socket()->url(), "ws://db.test/.ws?v=5&ns=test");
  hello("s-2.db.test:81");
  socket()->end();
  loop->advance(Connection::kMinBackoffSeconds);
  ASSERT_EQ(network.sockets().size(), 2u);
  EXPECT_EQ(socket()->url(), "ws://s-2.db.test:81/.ws?v=5&ns=test");
}

TEST_F(WireTest, AnUnusableHostInTheHelloIsIgnoredWithALine) {
  runtime::LogCapture log;
  hello("evil.test/.ws?x=");
  EXPECT_TRUE(log.contains("Database: ignoring the host named in the server's hello: evil.test/.ws?x="));
  socket()->end();
  loop->advance(Connection::kMinBackoffSeconds);
  EXPECT_EQ(socket()->url(), "ws://db.test/.ws?v=5&ns=test");
}

TEST_F(WireTest, RequestsWaitForTheHelloAndCarryIncreasingIds) {
  std::vector<Seen> seen;
  watch("channels/c1/live", {EventType::value}, seen);
  EXPECT_TRUE(requests().empty());
  socket()->accept();
  EXPECT_TRUE(requests().empty());
  hello();
  database->root().child("a").setValue(foundation::JsonObject::parse(R"({"x":1})")->asValue());
  auto sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], json::parse(R"({"r":1,"a":"q","b":{"p":"/channels/c1/live","h":""}})"));
  EXPECT_EQ(sent[1], json::parse(R"({"r":2,"a":"p","b":{"p":"/a","d":{"x":1}}})"));
}

TEST_F(WireTest, LongMessagesGoAsACountThenPiecesWithoutSplittingCharacters) {
  hello();
  // 3-byte characters make piece boundaries fall inside a character unless the cut backs off.
  std::string text;
  while (text.size() < 2 * Connection::kMaxFrameBytes + 100) text += "\xE2\x82\xAC";
  database->root().child("big").setValue(foundation::JsonObject::parse(json{{"t", text}}.dump())->asValue());
  const auto& sent = socket()->sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], "3");
  std::string joined;
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_LE(sent[i].size(), Connection::kMaxFrameBytes);
    EXPECT_NE(static_cast<unsigned char>(sent[i][0]) & 0xC0, 0x80) << "piece " << i << " starts inside a character";
    joined += sent[i];
  }
  EXPECT_EQ(json::parse(joined)["d"]["b"]["d"]["t"], text);
  // A message of exactly the limit goes whole.
  socket()->clearSent();
  std::size_t overhead = json{{"t", "d"}, {"d", {{"r", 2}, {"a", "p"}, {"b", {{"p", "/x"}, {"d", ""}}}}}}.dump().size();
  std::string fill(Connection::kMaxFrameBytes - overhead, 'y');
  database->root().child("x").setValue(*foundation::JsonObject::parse(json{{"v", fill}}.dump())->value("v"));
  ASSERT_EQ(socket()->sent().size(), 1u);
}

TEST_F(WireTest, FramedMessagesFromTheServerAreJoinedBeforeReading) {
  hello();
  std::vector<Seen> seen;
  watch("a", {EventType::value}, seen);
  std::string message = json{{"t", "d"}, {"d", {{"a", "d"}, {"b", {{"p", "a"}, {"d", {{"k", "v"}}}}}}}}.dump();
  socket()->deliver("3");
  socket()->deliver(message.substr(0, 10));
  socket()->deliver(message.substr(10, 10));
  EXPECT_TRUE(seen.empty());
  socket()->deliver(message.substr(20));
  loop->runPending();
  EXPECT_EQ(seen, (std::vector<Seen>{{"value", "a", {{"k", "v"}}}}));
  // A single-piece frame (what some servers send for every message) reads the same way.
  socket()->deliver("1");
  socket()->deliver(json{{"t", "d"}, {"d", {{"a", "d"}, {"b", {{"p", "a/k"}, {"d", "w"}}}}}}.dump());
  EXPECT_EQ(seen.back(), (Seen{"value", "a", {{"k", "w"}}}));
}

TEST_F(WireTest, AcknowledgementsReachTheirRequestAndARefusedListenEndsItsObservers) {
  runtime::LogCapture log;
  hello();
  std::vector<Seen> seen;
  std::vector<std::string> cancelled;
  auto cancel = [&cancelled](const std::string& reason) { cancelled.push_back(reason); };
  auto record = [&seen](const DataSnapshot& snapshot) {
    seen.push_back({"value", snapshot.key().value_or(""), foundation::JsonAccess::json(snapshot.value())});
  };
  database->root().child("secret").observe(EventType::value, record, cancel);
  database->root().child("secret").observe(EventType::childAdded, record, cancel);
  watch("open", {EventType::value}, seen);
  auto sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  acknowledge(sent[1]["r"]);  // an empty location: its value is known to be null
  acknowledge(sent[0]["r"], "permission_denied");
  EXPECT_EQ(seen, (std::vector<Seen>{{"value", "open", nullptr}}));
  EXPECT_EQ(cancelled, (std::vector<std::string>{"permission_denied", "permission_denied"}));
  EXPECT_TRUE(log.contains("Database: listening at /secret was refused: permission_denied"));
  push("secret", "x");
  EXPECT_EQ(seen.size(), 1u);
  // The refusal ended the listen: observing the path again asks the server again.
  database->root().child("secret").observe(EventType::value, record, cancel);
  EXPECT_EQ(requestLines().back(), "q /secret");
}

TEST_F(WireTest, KeepaliveGoesAfterFortyFiveQuietSeconds) {
  hello();
  auto keepalives = [&] { return std::count(socket()->sent().begin(), socket()->sent().end(), "0"); };
  loop->advance(Connection::kKeepaliveSeconds - 0.5);
  EXPECT_EQ(keepalives(), 0);
  loop->advance(0.5);
  EXPECT_EQ(keepalives(), 1);
  // Sending anything restarts the quiet spell.
  loop->advance(30);
  database->root().child("a").removeValue();
  loop->advance(Connection::kKeepaliveSeconds - 1);
  EXPECT_EQ(keepalives(), 1);
  loop->advance(1);
  EXPECT_EQ(keepalives(), 2);
  EXPECT_EQ(socket()->sent().back(), "0");
}

TEST_F(WireTest, ReconnectsWithGrowingDelaysUpToFiveMinutes) {
  std::vector<double> attempts{loop->now()};
  for (int i = 0; i < 30; ++i) {
    socket()->end();  // refused
    std::size_t before = network.sockets().size();
    while (network.sockets().size() == before) ASSERT_TRUE(loop->advanceToNextTimer());
    attempts.push_back(loop->now());
  }
  double expected = Connection::kMinBackoffSeconds;
  for (std::size_t i = 1; i < attempts.size(); ++i) {
    EXPECT_NEAR(attempts[i] - attempts[i - 1], expected, 1e-6) << "attempt " << i;
    expected = std::min(expected * Connection::kBackoffFactor, Connection::kMaxBackoffSeconds);
  }
  EXPECT_DOUBLE_EQ(attempts.back() - attempts[attempts.size() - 2], Connection::kMaxBackoffSeconds);
}

TEST_F(WireTest, ABriefConnectionKeepsTheBackoffAndAStableOneResetsIt) {
  for (int i = 0; i < 3; ++i) {
    socket()->end();
    loop->advanceToNextTimer();
  }
  // Next delay would be 1 * 1.3^3; a connection shorter than 30 s keeps growing it.
  hello();
  loop->advance(Connection::kStableSeconds - 1);
  socket()->end();
  double start = loop->now();
  loop->advanceToNextTimer();
  EXPECT_NEAR(loop->now() - start, 1.3 * 1.3 * 1.3, 1e-6);
  hello();
  loop->advance(Connection::kStableSeconds);
  socket()->end();
  start = loop->now();
  std::size_t before = network.sockets().size();
  while (network.sockets().size() == before) loop->advanceToNextTimer();
  EXPECT_NEAR(loop->now() - start, Connection::kMinBackoffSeconds, 1e-6);
}

TEST_F(WireTest, ResetReconnectsAtOnceToTheNamedHostForTheSession) {
  hello("db.test", "session-7");
  std::vector<Seen> connected;
  watch(".info/connected", {EventType::value}, connected);
  loop->runPending();
  deliver({{"t", "c"}, {"d", {{"t", "r"}, {"d", "s-9.db.test"}}}});
  ASSERT_EQ(network.sockets().size(), 2u);
  EXPECT_TRUE(network.sockets()[0]->closedByClient());
  EXPECT_EQ(socket()->url(), "ws://s-9.db.test/.ws?v=5&ns=test&ls=session-7");
  EXPECT_EQ(connected.back().value, false);
}

// A reset is a drop like any other: the client comes back after the backoff, whether the reset
// comes before the hello or after it and names the host it came from or a new one each time. Only
// a first move to a new host goes at once, and again once a connection lasted.
TEST_F(WireTest, ResetsWaitForTheBackoffButAFirstMoveToANewHost) {
  struct Case {
    const char* name;
    bool afterHello;
    bool newHost;
  };
  const std::vector<Case> cases = {
      {"naming itself, before the hello", false, false},
      {"naming itself, after the hello", true, false},
      {"naming a new host each time, before the hello", false, true},
      {"naming a new host each time, after the hello", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    database = Database::open("http://db.test?ns=test", network.factory());
    std::string host = "db.test";
    auto reset = [&](const std::string& to) {
      const auto sockets = network.sockets().size();
      const double at = loop->now();
      deliver({{"t", "c"}, {"d", {{"t", "r"}, {"d", to}}}});
      host = to;
      while (network.sockets().size() == sockets) {
        if (!loop->advanceToNextTimer()) {
          ADD_FAILURE() << "no reconnect";
          break;
        }
      }
      return loop->now() - at;
    };
    std::vector<double> delays, expected;
    double backoff = Connection::kMinBackoffSeconds;
    for (int i = 0; i < 6; ++i) {
      if (c.afterHello) {
        hello(host);
      } else {
        socket()->accept();
      }
      delays.push_back(reset(c.newHost ? "s-" + std::to_string(i) + ".db.test" : host));
      if (c.newHost && i == 0) {
        expected.push_back(0);
      } else {
        expected.push_back(backoff);
        backoff *= Connection::kBackoffFactor;
      }
    }
    for (std::size_t i = 0; i < delays.size(); ++i) EXPECT_NEAR(delays[i], expected[i], 1e-6) << "reset " << i;
    EXPECT_EQ(socket()->url().find("ls=s1") != std::string::npos, c.afterHello) << "the session goes along";
    // A connection that lasted may move at once again.
    hello(host);
    loop->advance(Connection::kStableSeconds);
    EXPECT_EQ(reset("s-new.db.test"), 0);
    database.reset();
    loop->runPending();
  }
}

// The hello is timed from the upgrade as the opening is before it: a socket whose hello has not
// come is dropped with a console line and tried again with backoff, and a hello that comes ends
// the wait.
TEST_F(WireTest, AHelloThatNeverComesIsTimedAndTriedAgainWithBackoff) {
  runtime::LogCapture log;
  std::vector<Seen> seen;
  watch("a", {EventType::value}, seen);
  double backoff = Connection::kMinBackoffSeconds;
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    socket()->accept();
    loop->advance(Connection::kHelloSeconds - 0.5);
    EXPECT_TRUE(socket()->isLive());
    loop->advance(0.5);
    EXPECT_TRUE(socket()->closedByClient());
    const auto sockets = network.sockets().size();
    const double dropped = loop->now();
    while (network.sockets().size() == sockets) ASSERT_TRUE(loop->advanceToNextTimer());
    EXPECT_NEAR(loop->now() - dropped, backoff, 1e-6);
    backoff *= Connection::kBackoffFactor;
  }
  EXPECT_EQ(log.lines(), std::vector<std::string>(3, "Database: connection failed: no hello within 30 s"));
  hello();
  EXPECT_EQ(requestLines(), std::vector<std::string>{"q /a"});
  loop->advance(2 * Connection::kHelloSeconds);
  EXPECT_TRUE(socket()->isLive());
  EXPECT_EQ(log.lines().size(), 3u);
}

// A server greeting one socket again and again (hundreds of times a second, answering nothing):
// each hello sent every listen again, and the unanswered listens piled up without end. A second
// hello is a fault: one line, the socket goes, and the client comes back after the backoff, each
// listen sent once per socket.
TEST_F(WireTest, ASecondHelloOnOneSocketIsAFaultAndEachListenGoesOncePerSocket) {
  runtime::LogCapture log;
  std::vector<Seen> seen;
  watch("a", {EventType::value}, seen);
  watch("b", {EventType::childAdded}, seen);
  const json greeting = {{"t", "c"},
                         {"d", {{"t", "h"}, {"d", {{"ts", 1}, {"v", "5"}, {"h", "db.test"}, {"s", "s1"}}}}}};
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    hello();
    for (int again = 0; again < 300 && socket()->isLive(); ++again) deliver(greeting);
    EXPECT_EQ(requestLines(), (std::vector<std::string>{"q /a", "q /b"}));
    EXPECT_TRUE(socket()->closedByClient());
    const auto sockets = network.sockets().size();
    const double dropped = loop->now();
    while (network.sockets().size() == sockets && loop->now() < dropped + 3600) loop->advanceToNextTimer();
    ASSERT_EQ(network.sockets().size(), sockets + 1) << "the client comes back";
    EXPECT_GE(loop->now() - dropped, Connection::kMinBackoffSeconds);
  }
  EXPECT_EQ(log.lines(), std::vector<std::string>(
                             3, "Database: the server sent a second hello on one connection; dropping the connection"));
}

// Requests the server leaves unanswered are bounded: writes past a bound wait for answers, in
// their order; listens and unlistens past a larger one (a server answering nothing while the app
// observes and lets go of locations) drop the socket with one line, and the client comes back
// after the backoff.
TEST_F(WireTest, RequestsTheServerLeavesUnansweredAreBounded) {
  runtime::LogCapture log;
  hello();
  const auto write = [&](std::size_t i) {
    database->root().child("w/" + std::to_string(i)).setValue(foundation::JsonObject::parse(R"({"x":1})")->asValue());
  };
  for (std::size_t i = 0; i <= Connection::kMaxWritesInFlight; ++i) write(i);
  auto lines = requestLines();
  ASSERT_EQ(lines.size(), Connection::kMaxWritesInFlight);
  EXPECT_EQ(lines.back(), "p /w/" + std::to_string(Connection::kMaxWritesInFlight - 1));
  acknowledge(1);
  lines = requestLines();
  ASSERT_EQ(lines.size(), Connection::kMaxWritesInFlight + 1);
  EXPECT_EQ(lines.back(), "p /w/" + std::to_string(Connection::kMaxWritesInFlight)) << "the next write goes";

  // Each observer sends a listen and, removed, an unlisten: enough of them pass the bound.
  for (std::size_t i = 0; i <= (Connection::kMaxUnanswered - Connection::kMaxWritesInFlight) / 2; ++i) {
    auto location = database->root().child("l/" + std::to_string(i));
    location.removeObserver(location.observe(EventType::value, [](const DataSnapshot&) {}));
  }
  EXPECT_TRUE(socket()->isLive()) << "dropped from the next turn, not inside a call of the app";
  EXPECT_TRUE(log.lines().empty());
  loop->runPending();
  EXPECT_TRUE(socket()->closedByClient());
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Database: the server left more than " +
                                                  std::to_string(Connection::kMaxUnanswered) +
                                                  " requests unanswered; dropping the connection"});
  loop->advance(Connection::kMinBackoffSeconds);
  hello();
  lines = requestLines();
  ASSERT_EQ(lines.size(), Connection::kMaxWritesInFlight) << "the writes go again, as many as may wait";
  EXPECT_EQ(lines.front(), "p /w/1");
}

TEST_F(WireTest, ShutdownClosesForGood) {
  runtime::LogCapture log;
  hello();
  deliver({{"t", "c"}, {"d", {{"t", "s"}, {"d", "project disabled"}}}});
  EXPECT_TRUE(log.contains("Database: the server shut the connection down: project disabled"));
  EXPECT_TRUE(socket()->closedByClient());
  loop->advance(3600);
  EXPECT_EQ(network.sockets().size(), 1u);
  std::vector<Seen> connected;
  watch(".info/connected", {EventType::value}, connected);
  loop->runPending();
  EXPECT_EQ(connected, (std::vector<Seen>{{"value", "connected", false}}));
}

TEST_F(WireTest, UnreadableServerMessagesAreLoggedAndSkipped) {
  runtime::LogCapture log;
  hello();
  std::vector<Seen> seen;
  watch("a", {EventType::value}, seen);
  socket()->deliver("{not json");
  socket()->deliver(R"({"t":"x","d":{}})");
  socket()->deliver(R"({"t":"c","d":{"t":"e","d":"overloaded"}})");
  socket()->deliver(R"([1,2])");
  socket()->deliver(R"({"t":"d","d":{"a":"d","b":{"p":"a"}}})");  // a push without its data
  push("a", 1);
  EXPECT_TRUE(log.contains("Database: unreadable message from the server: {not json"));
  EXPECT_TRUE(log.contains("Database: server error: overloaded"));
  EXPECT_TRUE(log.contains(R"(Database: unreadable data push from the server: {"p":"a"})"));
  EXPECT_EQ(seen, (std::vector<Seen>{{"value", "a", 1}}));
}

// Whatever text the server chooses (a line break, a terminal escape, kilobytes) reaches the console
// escaped on one bounded line: in every line that carries it.
TEST_F(WireTest, ServerTextInConsoleLinesIsEscapedAndBounded) {
  const std::string chosen = "a\nFORGED\x1b[31m" + std::string(2000, 'x');
  // As a line shows `chosen`: escaped, cut after 1024 of its bytes, with its whole length.
  const std::string escapedHead = R"(a\nFORGED\u{1B}[31m)";
  const std::string shownText = escapedHead + std::string(1011, 'x') + "…[2013 bytes]";
  struct Case {
    std::string name;
    std::function<void()> send;
    std::string line;  // the whole line; empty where the server's text is shown as JSON
    std::string start;
  };
  const json chosenObject = {{"m", chosen}};
  const std::vector<Case> cases = {
      {"unreadable",
       [&] {
         socket()->deliver("{" + chosen);
         loop->runPending();
       },
       "Database: unreadable message from the server: {" + escapedHead + std::string(1010, 'x') + "…[2014 bytes]", ""},
      {"unexpected",
       [&] {
         deliver({{"t", "x"}, {"d", chosenObject}});
       },
       "", "Database: unexpected message from the server: "},
      {"reset",
       [&] {
         deliver({{"t", "c"}, {"d", {{"t", "r"}, {"d", chosen}}}});
       },
       "Database: ignoring a reset to an unusable host: " + shownText, ""},
      {"error",
       [&] {
         deliver({{"t", "c"}, {"d", {{"t", "e"}, {"d", chosen}}}});
       },
       "Database: server error: " + shownText, ""},
      {"error object",
       [&] {
         deliver({{"t", "c"}, {"d", {{"t", "e"}, {"d", chosenObject}}}});
       },
       "", "Database: server error: "},
      {"unexpected control",
       [&] {
         deliver({{"t", "c"}, {"d", {{"t", "z"}, {"d", chosen}}}});
       },
       "", "Database: unexpected control message: "},
      {"unreadable push",
       [&] {
         deliver({{"t", "d"}, {"d", {{"a", "d"}, {"b", {{"p", chosenObject}}}}}});
       },
       "", "Database: unreadable data push from the server: "},
      {"refused listen",
       [&] {
         database->root().child("secret").observe(EventType::value, [](const DataSnapshot&) {});
         acknowledge(requests().back()["r"], chosen);
       },
       "Database: listening at /secret was refused: " + shownText, ""},
      {"failed write",
       [&] {
         database->root().child("w").setValue(std::map<std::string, std::string>{{"k", "v"}});
         acknowledge(requests().back()["r"], chosen);
       },
       "Database: request p /w failed: " + shownText, ""},
      {"shutdown",
       [&] {
         deliver({{"t", "c"}, {"d", {{"t", "s"}, {"d", chosen}}}});
       },
       "Database: the server shut the connection down: " + shownText, ""},
  };
  {
    runtime::LogCapture log;
    hello(chosen);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"Database: ignoring the host named in the server's hello: " + shownText});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runtime::LogCapture log;
    c.send();
    ASSERT_EQ(log.lines().size(), 1u) << testing::PrintToString(log.lines());
    const std::string& line = log.lines()[0];
    if (!c.line.empty()) {
      EXPECT_EQ(line, c.line);
      continue;
    }
    EXPECT_TRUE(line.starts_with(c.start)) << line;
    EXPECT_TRUE(line.ends_with(" bytes]")) << line;
    EXPECT_LE(line.size(), c.start.size() + 1100) << line;
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](unsigned char b) { return b < 0x20 || b == 0x7F; })) << line;
  }
}

// A push to "a" whose message nests `depth` levels in all (its data is nested lists).
std::string nestedPush(int depth) {
  const int listDepth = depth - 3;  // the message, its body and the push's body are objects too
  return R"({"t":"d","d":{"a":"d","b":{"p":"a","d":)" + std::string(listDepth, '[') + "1" +
         std::string(listDepth, ']') + "}}}";
}

TEST_F(WireTest, MessagesNestedDeeperThanTheLimitAreRefusedBeforeReading) {
  runtime::LogCapture log;
  hello();
  std::vector<Seen> seen;
  watch("a", {EventType::value}, seen);

  socket()->deliver(nestedPush(512));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].value.dump(), std::string(509, '[') + "1" + std::string(509, ']'));
  log.clear();

  socket()->deliver(nestedPush(513));
  // About 200 KB of brackets, framed as a long message is.
  const std::string huge = nestedPush(100000);
  socket()->deliver(std::to_string((huge.size() + Connection::kMaxFrameBytes - 1) / Connection::kMaxFrameBytes));
  for (std::size_t at = 0; at < huge.size(); at += Connection::kMaxFrameBytes) {
    socket()->deliver(huge.substr(at, Connection::kMaxFrameBytes));
  }
  EXPECT_EQ(log.lines(),
            std::vector<std::string>(2, "Database: refused a message from the server nested deeper than 512 levels"));
  push("a", 2);
  EXPECT_EQ(seen.back(), (Seen{"value", "a", 2}));
  EXPECT_EQ(seen.size(), 2u);
}

// A path of `keys` keys, each "k".
std::string pathOfKeys(std::size_t keys) {
  std::string path = "k";
  for (std::size_t i = 1; i < keys; ++i) path += "/k";
  return path;
}

// `levels` lists around 1.
json nestedLists(std::size_t levels) { return json::parse(std::string(levels, '[') + "1" + std::string(levels, ']')); }

// The message's own nesting is bounded before it is read; its path is not, so a push is held to
// the depth limit with its path: where its data would lie deeper below the root than the limit,
// the push is refused whole with a console line. (The cached values are copied and compared
// recursively: two pushes at a path of 60,000 keys crashed the client.)
TEST_F(WireTest, PushesWhosePathAndDataTogetherNestPastTheLimitAreRefusedWhole) {
  const std::size_t limit = foundation::kMaxJsonDepth;
  const std::string refused =
      "Database: refused a data push from the server whose path and data nest deeper than 512 levels";
  struct Case {
    const char* name;
    std::string action;
    std::string path;
    json data;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"a path at the limit", "d", "a/" + pathOfKeys(limit - 1), 1, true},
      {"a path past the limit", "d", "a/" + pathOfKeys(limit), 1, false},
      {"path and data at the limit", "d", "a/" + pathOfKeys(299), nestedLists(limit - 300), true},
      {"path and data past the limit", "d", "a/" + pathOfKeys(299), nestedLists(limit - 299), false},
      {"a merge's key at the limit", "m", "a", {{"x", 1}, {pathOfKeys(limit - 1), 1}}, true},
      {"a merge's key past the limit", "m", "a", {{"x", 1}, {pathOfKeys(limit), 1}}, false},
      {"a merge's path, key and data past the limit", "m", "a/b", {{pathOfKeys(10), nestedLists(limit - 11)}}, false},
      {"a path of 60,000 keys", "d", "a/" + pathOfKeys(60000), 1, false},
  };
  hello();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Seen> seen;
    watch("a", {EventType::value}, seen);
    push("a", {{"start", 1}});
    seen.clear();
    runtime::LogCapture log;
    // Twice: the second meets the value the first would have left.
    push(c.path, c.data, c.action);
    push(c.path, c.data, c.action);
    EXPECT_EQ(seen.size(), c.taken ? 1u : 0u);
    EXPECT_EQ(log.lines(), c.taken ? std::vector<std::string>{} : std::vector<std::string>(2, refused));
    push("a", 2);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (Seen{"value", "a", 2}));
    database->root().child("a").removeAllObservers();
  }
}

TEST_F(WireTest, MessagesWithMoreValuesThanTheBoundAreRefusedBeforeReading) {
  runtime::LogCapture log;
  hello();
  std::vector<Seen> seen;
  watch("a", {EventType::value}, seen);
  // The message, its body and the push's body open three objects, the array a fourth; the
  // message and its body hold two commas, the push's body one.
  const auto pushOfNumbers = [](std::size_t count) {
    std::string numbers = "[0";
    for (std::size_t i = 1; i < count; ++i) numbers += ",0";
    return R"({"t":"d","d":{"a":"d","b":{"p":"a","d":)" + numbers + "]}}}";
  };
  socket()->deliver(pushOfNumbers(foundation::kMaxJsonValues - 6));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(log.lines().empty());
  socket()->deliver(pushOfNumbers(foundation::kMaxJsonValues - 5));
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"Database: refused a message from the server with more than 65536 values"});
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(socket()->isLive()) << "the message's framing was sound: only it is dropped";
}

// A push to "a" whose message is exactly `size` bytes (its data is one long text).
std::string pushOfSize(std::size_t size) {
  const std::string empty = json{{"t", "d"}, {"d", {{"a", "d"}, {"b", {{"p", "a"}, {"d", ""}}}}}}.dump();
  return json{{"t", "d"}, {"d", {{"a", "d"}, {"b", {{"p", "a"}, {"d", std::string(size - empty.size(), 'x')}}}}}}
      .dump();
}

// Sends `message` as the server frames a long one: its count, then pieces of at most 16 KiB.
void deliverFramed(FakeSocket& socket, const std::string& message) {
  socket.deliver(std::to_string((message.size() + Connection::kMaxFrameBytes - 1) / Connection::kMaxFrameBytes));
  for (std::size_t at = 0; at < message.size() && socket.isLive(); at += Connection::kMaxFrameBytes) {
    socket.deliver(message.substr(at, Connection::kMaxFrameBytes));
  }
}

// A message is taken up to the limit, whole or in pieces. Past it, it is refused as soon as it is
// (a count announcing pieces that never end is refused once they pass the limit), the socket
// goes, and the client reconnects as after any loss.
TEST_F(WireTest, MessagesPastTheLimitAreRefusedWholeOrInPiecesAndTheClientReconnects) {
  const std::size_t limit = Transport::kMaxMessageBytes;
  struct Case {
    std::string name;
    std::function<void(FakeSocket&)> send;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"whole, at the limit", [&](FakeSocket& s) { s.deliver(pushOfSize(limit)); }, true},
      {"framed, at the limit", [&](FakeSocket& s) { deliverFramed(s, pushOfSize(limit)); }, true},
      {"whole, past the limit", [&](FakeSocket& s) { s.deliver(pushOfSize(limit + 1)); }, false},
      {"framed, past the limit", [&](FakeSocket& s) { deliverFramed(s, pushOfSize(limit + 1)); }, false},
      {"pieces that never end",
       [&](FakeSocket& s) {
         // Three times the limit in pieces (not all 999999: a client without the limit would
         // hold 16 GB).
         s.deliver("999999");
         for (std::size_t i = 0; i < 3 * limit / Connection::kMaxFrameBytes && s.isLive(); ++i) {
           s.deliver(std::string(Connection::kMaxFrameBytes, 'x'));
         }
       },
       false},
  };
  std::shared_ptr<FakeSocket> greeted;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runtime::LogCapture log;
    // A socket is greeted once.
    if (std::exchange(greeted, socket()) != socket()) hello();
    std::vector<Seen> seen;
    watch("a", {EventType::value}, seen);
    const auto sockets = network.sockets().size();
    c.send(*socket());
    loop->runPending();
    EXPECT_EQ(seen.size(), c.taken ? 1u : 0u);
    EXPECT_EQ(log.contains(Transport::tooLongLine()), !c.taken);
    EXPECT_EQ(socket()->isLive(), c.taken);
    if (!c.taken) {
      while (network.sockets().size() == sockets && loop->now() < 3600) loop->advanceToNextTimer();
      EXPECT_EQ(network.sockets().size(), sockets + 1) << "the client reconnects";
    }
    database->root().child("a").removeAllObservers();
  }
}

}  // namespace
}  // namespace otvtest
