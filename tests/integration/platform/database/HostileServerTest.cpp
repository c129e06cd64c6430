#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Database/Connection.h"
#include "Platform/Database/Database.h"
#include "Platform/Database/Endpoint.h"
#include "Platform/Database/Transport.h"
#include "Platform/Database/WebSocketTransport.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Net/SoupHttpClient.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "support/Json.h"
#include "support/LoopbackPeer.h"
#include "support/SelfSignedCertificate.h"
#include "support/SendAndWait.h"

namespace otvtest {
namespace {

using platform::database::Connection;
using platform::database::Database;
using platform::database::DataSnapshot;
using platform::database::Endpoint;
using platform::database::EventType;
using platform::database::Transport;
using platform::database::webSocketTransportFactory;
using platform::runtime::LogCapture;
using platform::runtime::RunLoop;

constexpr double kServerWait = 20;
// For the cases where the peer writes tens of megabytes: on two cores shared with the rest of the
// suite under the sanitizers, writing and reading them took over 20 s. Only a hang runs this long.
constexpr double kLongMessageWait = 90;

// The database client against a server that greets it and then sends what no server should
// (peers/rtdb_hostile): its namespace chooses what.
class HostileServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { peer = std::make_unique<LoopbackPeer>("rtdb_hostile/server.py"); }
  static void TearDownTestSuite() { peer.reset(); }

  static std::shared_ptr<Database> open(const std::string& mode, const std::string& scheme = "http",
                                        platform::database::TransportFactory transports = {}) {
    return Database::open(peer->baseUrl(scheme) + "?ns=" + mode, std::move(transports));
  }
  // Every value `.info/connected` took, in order.
  static std::shared_ptr<std::vector<bool>> watchConnected(Database& database) {
    auto values = std::make_shared<std::vector<bool>>();
    database.root().child(".info/connected").observe(EventType::value, [values](const DataSnapshot& snapshot) {
      values->push_back(snapshot.integerValue() == 1);
    });
    return values;
  }
  // The bytes of the hostile part that went out on each connection, per namespace.
  static platform::foundation::Json stats() {
    platform::net::SoupHttpClient http;
    platform::net::HttpRequest request;
    request.url = peer->baseUrl() + "/__stats";
    return parseJson(sendAndWait(http, request).body);
  }

  // How many upgrades the server answered for `mode`.
  static int connections(const std::string& mode) {
    const auto all = stats();
    return all.contains("connections") ? all["connections"].value(mode, 0) : 0;
  }
  static void runFor(double seconds) {
    RunLoop::main().runUntil([] { return false; }, seconds);
  }

  static std::unique_ptr<LoopbackPeer> peer;
};
std::unique_ptr<LoopbackPeer> HostileServerTest::peer;

// Whole, fragmented, framed in the protocol's pieces, or announced by a frame header: a message
// past the limit is refused once it passes it, the socket goes, and the client connects again.
// The server gets only a little of its 100 MiB or more out.
TEST_F(HostileServerTest, MessagesPastTheLimitAreRefusedHoweverTheyAreCutAndTheClientComesBack) {
  const std::vector<std::string> modes = {"single", "fragments", "pieces", "announced"};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode);
    LogCapture log;
    auto database = open(mode);
    ASSERT_TRUE(database);
    auto connected = watchConnected(*database);
    database->root().child("a").observe(EventType::value, [](const DataSnapshot&) {});
    const std::vector<bool> twice = {false, true, false, true};
    EXPECT_TRUE(RunLoop::main().runUntil(
        [&] {
          return std::search(connected->begin(), connected->end(), twice.begin(), twice.end()) != connected->end();
        },
        kServerWait))
        << ::testing::PrintToString(*connected);
    EXPECT_TRUE(log.contains(Transport::tooLongLine())) << ::testing::PrintToString(log.lines());
    database.reset();
  }
  platform::foundation::Json sent;
  RunLoop::main().runUntil(
      [&] {
        sent = stats();
        return std::all_of(modes.begin(), modes.end(), [&](const std::string& mode) { return sent.contains(mode); });
      },
      kServerWait);
  for (const auto& mode : modes) {
    ASSERT_TRUE(sent.contains(mode)) << mode;
    // The client takes up to its limit before it refuses.
    for (const auto& bytes : sent[mode]) {
      EXPECT_LT(bytes.get<std::int64_t>(), 2 * static_cast<std::int64_t>(Transport::kMaxMessageBytes)) << mode;
    }
  }
}

// A server's error text with a line break, terminal escapes and a two-byte character across the
// cut, about a megabyte long, then one two megabytes longer, each reaches the console as one
// escaped line of about a kilobyte.
TEST_F(HostileServerTest, AServersErrorTextReachesTheConsoleAsOneEscapedBoundedLine) {
  LogCapture log;
  auto database = open("errortext");
  ASSERT_TRUE(database);
  database->root().child("a").observe(EventType::value, [](const DataSnapshot&) {});
  auto errors = [&] {
    std::vector<std::string> found;
    for (const auto& line : log.lines()) {
      if (line.starts_with("Database: server error: ")) found.push_back(line);
    }
    return found;
  };
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return errors().size() >= 2; }, kLongMessageWait))
      << ::testing::PrintToString(log.lines());
  database.reset();
  for (const auto& line : log.lines()) {
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
        << line.substr(0, 200);
  }
  const std::string head = R"(overloaded\nDatabase: forged line \u{1B}[2J\u{1B}]0;title\u{7})";
  const std::string shown = "Database: server error: " + head + std::string(1023 - 47, 'x');
  const auto lines = errors();
  ASSERT_GE(lines.size(), 2u) << ::testing::PrintToString(log.lines());
  EXPECT_EQ(lines[0], shown + "…[1041025 bytes]");
  EXPECT_EQ(lines[1], shown + "…[2089601 bytes]");
}

// A push just past the limit, its path written after its 34 MB of data: refused once with one
// line, the listen it was for ends (told "too_big") and the push after it arrives over the same
// socket; the client does not connect again. Before, the socket went and the client asked for the
// same answer again, for ever with backoff.
TEST_F(HostileServerTest, APushPastTheLimitEndsItsListenOnceAndTheConnectionGoesOn) {
  LogCapture log;
  const int before = connections("overbudget");
  auto database = open("overbudget");
  ASSERT_TRUE(database);
  std::vector<std::string> cancelled;
  bool seenA = false;
  database->root().child("a").observe(
      EventType::value, [&](const DataSnapshot&) { seenA = true; },
      [&](const std::string& reason) { cancelled.push_back(reason); });
  platform::foundation::Json b;
  database->root().child("b").observe(EventType::value, [&](const DataSnapshot& snapshot) {
    b = platform::foundation::JsonAccess::json(snapshot.value());
  });
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return b == platform::foundation::Json{{"b", 1}}; }, kLongMessageWait)) << b.dump();
  // Long enough for a reconnect after the first backoff, had the socket gone.
  runFor(2 * Connection::kMinBackoffSeconds);
  EXPECT_EQ(connections("overbudget") - before, 1);
  EXPECT_EQ(cancelled, std::vector<std::string>{"too_big"});
  EXPECT_FALSE(seenA);
  EXPECT_EQ(log.lines(), std::vector<std::string>{Transport::tooLongLine() +
                                                  ": a data push at \"/a\"; listening there ends"});
}

TEST_F(HostileServerTest, OrdinaryMessagesArriveOverTheSameSocket) {
  auto database = open("push");
  ASSERT_TRUE(database);
  platform::foundation::Json value;
  database->root().child("a").observe(EventType::value, [&](const DataSnapshot& snapshot) {
    value = platform::foundation::JsonAccess::json(snapshot.value());
  });
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return value == platform::foundation::Json{{"a", 1}}; }, kServerWait)) << value.dump();
}

// Two pushes at a path of 60,000 keys below a listen: each is refused whole with a console line
// (the client crashed on the second), and the push after them arrives.
TEST_F(HostileServerTest, PushesAtAPathDeeperThanTheLimitAreRefusedAndWhatFollowsArrives) {
  LogCapture log;
  auto database = open("deeppath");
  ASSERT_TRUE(database);
  platform::foundation::Json value;
  database->root().child("a").observe(EventType::value, [&](const DataSnapshot& snapshot) {
    value = platform::foundation::JsonAccess::json(snapshot.value());
  });
  EXPECT_TRUE(RunLoop::main().runUntil(
      [&] {
        return value == platform::foundation::Json{{"ok", true}};
      },
      kServerWait))
      << value.dump();
  EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(),
                       "Database: refused a data push from the server whose path and data nest deeper than 512 levels"),
            2);
}

// 20,000 pings sent at once, read by the server only afterwards: the client answered the latest
// of those it read together, not each (it queued 20,000 pongs, and a server sending pings without
// end had it hold gigabytes).
TEST_F(HostileServerTest, PingsReadTogetherGetOneAnswerForTheLatest) {
  auto database = open("pingburst");
  ASSERT_TRUE(database);
  platform::foundation::Json sent;
  EXPECT_TRUE(RunLoop::main().runUntil(
      [&] {
        sent = stats();
        return sent.contains("pingburst");
      },
      kServerWait));
  ASSERT_TRUE(sent.contains("pingburst"));
  const auto& first = sent["pingburst"][0];
  EXPECT_EQ(first["last"], "19999") << first.dump();
  EXPECT_GE(first["pongs"].get<int>(), 1);
  EXPECT_LE(first["pongs"].get<int>(), 1000) << first.dump();
}

// A server sending pings without end and reading nothing: once what the client sends backs up
// (here its writes, which fill the socket's buffers at once where its answers alone take a while),
// the write waiting for the server ends the socket with a console line (in this test after 1 s),
// and the client comes back as after any drop.
TEST_F(HostileServerTest, AServerThatSendsPingsAndNeverReadsIsDroppedAndTriedAgain) {
  LogCapture log;
  auto database =
      open("pingflood", "http", webSocketTransportFactory({.openingSeconds = 30, .stalledWriteSeconds = 1}));
  ASSERT_TRUE(database);
  auto connected = watchConnected(*database);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !connected->empty() && connected->back(); }, kServerWait));
  for (int i = 0; i < 100; ++i) {
    const std::map<std::string, std::string> record = {{"x", std::string(60000, 'y')}};
    database->root().child("w").childByAutoId().setValue(record);
  }
  EXPECT_TRUE(RunLoop::main().runUntil(
      [&] {
        return connections("pingflood") >= 2 &&
               log.contains(
                   "Database: the server is not reading: nothing sent was taken for 1 s; dropping the connection");
      },
      kServerWait))
      << ::testing::PrintToString(log.lines());
}

// A server answering every connection with a reset naming itself, before its hello or after it:
// the client comes back after the backoff (1 s, then 1.3 s, ...), not at once; before, it made
// thousands of connections a second and announced itself connected as often.
TEST_F(HostileServerTest, ResetsNamingTheServerItselfWaitForTheBackoff) {
  for (const std::string mode : {"resetbefore", "resetafter"}) {
    SCOPED_TRACE(mode);
    LogCapture log;
    auto database = open(mode);
    ASSERT_TRUE(database);
    auto connected = watchConnected(*database);
    runFor(2.5);
    const int made = connections(mode);
    EXPECT_GE(made, 2) << "the client tries again";
    EXPECT_LE(made, 4);
    EXPECT_LE(std::count(connected->begin(), connected->end(), true), 4);
    if (mode == "resetafter") {
      EXPECT_GE(std::count(connected->begin(), connected->end(), true), 2);
    }
    database.reset();
  }
}

// A server that answers the upgrade and then says nothing: the hello is waited for (in this test
// 0.5 s), then one console line, and the client tries again after the backoff.
TEST_F(HostileServerTest, AHelloThatNeverComesIsTimedAndTriedAgain) {
  LogCapture log;
  auto endpoint = Endpoint::parse(peer->baseUrl() + "?ns=silent");
  ASSERT_TRUE(endpoint);
  bool ready = false;
  Connection::Callbacks callbacks;
  callbacks.ready = [&] { ready = true; };
  Connection connection(*endpoint, webSocketTransportFactory(), std::move(callbacks), 0.5);
  connection.start();
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return connections("silent") >= 2; }, kServerWait));
  EXPECT_FALSE(ready);
  EXPECT_GE(std::count(log.lines().begin(), log.lines().end(), "Database: connection failed: no hello within 0.5 s"), 1)
      << ::testing::PrintToString(log.lines());
}

// wss goes through TLS with the system's authorities: a server whose certificate none of them
// signed gets no upgrade request, and the console says why.
TEST(HostileServerTls, RefusesAServerCertificateNoAuthoritySigned) {
  const SelfSignedCertificate certificate;
  ASSERT_TRUE(certificate.made()) << "openssl could not make a certificate";
  LoopbackPeer tlsPeer("rtdb_hostile/server.py", {"--tls", certificate.certificate(), certificate.key()});
  LogCapture log;
  auto database = Database::open(tlsPeer.baseUrl("https") + "?ns=push");
  ASSERT_TRUE(database);
  auto failed = [&] {
    for (const auto& line : log.lines()) {
      std::string lower = line;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      if (lower.rfind("database: connection failed:", 0) == 0 && lower.find("certificate") != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(RunLoop::main().runUntil(failed, kServerWait)) << ::testing::PrintToString(log.lines());
}

}  // namespace
}  // namespace otvtest
