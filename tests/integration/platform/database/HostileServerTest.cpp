#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/Database/Database.h"
#include "Platform/Database/Transport.h"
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

using platform::database::Database;
using platform::database::DataSnapshot;
using platform::database::EventType;
using platform::database::Transport;
using platform::runtime::LogCapture;
using platform::runtime::RunLoop;

constexpr double kWait = 20;

// The database client against a server that greets it and then sends what no server should
// (tests/peers/rtdb_hostile): its namespace chooses what.
class HostileServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { peer = std::make_unique<LoopbackPeer>("rtdb_hostile/server.py"); }
  static void TearDownTestSuite() { peer.reset(); }

  static std::shared_ptr<Database> open(const std::string& mode, const std::string& scheme = "http") {
    return Database::open(peer->baseUrl(scheme) + "?ns=" + mode);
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
  static nlohmann::json stats() {
    platform::net::SoupHttpClient http;
    platform::net::HttpRequest request;
    request.url = peer->baseUrl() + "/__stats";
    return parseJson(sendAndWait(http, request).body);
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
        [&] { return std::search(connected->begin(), connected->end(), twice.begin(), twice.end()) != connected->end(); },
        kWait))
        << ::testing::PrintToString(*connected);
    EXPECT_TRUE(log.contains(Transport::tooLongLine())) << ::testing::PrintToString(log.lines());
    database.reset();
  }
  nlohmann::json sent;
  RunLoop::main().runUntil([&] {
    sent = stats();
    return std::all_of(modes.begin(), modes.end(), [&](const std::string& mode) { return sent.contains(mode); });
  }, kWait);
  for (const auto& mode : modes) {
    ASSERT_TRUE(sent.contains(mode)) << mode;
    for (const auto& bytes : sent[mode]) EXPECT_LT(bytes.get<std::int64_t>(), 32 * 1024 * 1024) << mode;
  }
}

TEST_F(HostileServerTest, OrdinaryMessagesArriveOverTheSameSocket) {
  auto database = open("push");
  ASSERT_TRUE(database);
  nlohmann::json value;
  database->root().child("a").observe(EventType::value, [&](const DataSnapshot& snapshot) {
    value = platform::foundation::JsonAccess::json(snapshot.value());
  });
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return value == nlohmann::json{{"a", 1}}; }, kWait)) << value.dump();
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
  EXPECT_TRUE(RunLoop::main().runUntil(failed, kWait)) << ::testing::PrintToString(log.lines());
}

}  // namespace
}  // namespace otvtest
