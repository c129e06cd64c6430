#include "Platform/Net/HostLookupGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/ManualRunLoop.h"

namespace otvtest {
namespace {

using platform::net::HostLookupGate;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;
using Verdict = HostLookupGate::Verdict;
using Answer = HostLookupGate::Answer;

// A resolver stand-in: every lookup waits until the test answers it (or for ever, like a lookup
// whose DNS server never answers).
class GateTest : public testing::Test {
 protected:
  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
  std::multimap<std::string, std::function<void(Answer)>> lookups;  // those in flight, by host
  std::vector<std::string> started;
  HostLookupGate::Options options{.lookupSeconds = 10, .deadSeconds = 20, .aliveSeconds = 10, .maxHosts = 3};
  HostLookupGate gate{[this](const std::string& host, std::function<void(Answer)> done) {
                        started.push_back(host);
                        lookups.emplace(host, std::move(done));
                      },
                      options};

  // Asks for `host`; the verdict lands in the returned slot once the loop runs.
  std::shared_ptr<std::optional<Verdict>> admit(const std::string& host) {
    auto verdict = std::make_shared<std::optional<Verdict>>();
    gate.admit(host, [verdict](Verdict v) { *verdict = std::move(v); });
    return verdict;
  }
  // Asks for `host`'s addresses; the answer lands in the returned slot once the loop runs.
  std::shared_ptr<std::optional<Answer>> resolve(const std::string& host) {
    auto answer = std::make_shared<std::optional<Answer>>();
    gate.resolve(host, [answer](const Answer& a) { *answer = a; });
    return answer;
  }
  // Ends the lookup of `host`: it resolved to `addresses` or failed with `verdict`'s words.
  void answer(const std::string& host, Verdict verdict, std::vector<std::string> addresses = {"192.0.2.7"}) {
    auto it = lookups.find(host);
    ASSERT_NE(it, lookups.end()) << host;
    auto done = std::move(it->second);
    lookups.erase(it);
    Answer found{verdict, verdict ? std::vector<std::string>{} : std::move(addresses)};
    loop->post([done, found] { done(found); });
    loop->runPending();
  }
  static bool admitted(const std::shared_ptr<std::optional<Verdict>>& v) { return v->has_value() && !v->value(); }
  static bool refused(const std::shared_ptr<std::optional<Verdict>>& v) { return v->has_value() && v->value(); }
};

TEST_F(GateTest, CallersForOneHostShareOneLookupAndItsAnswer) {
  auto a = admit("api.example");
  auto b = admit("api.example");
  auto other = admit("cdn.example");
  loop->runPending();
  EXPECT_EQ(started, (std::vector<std::string>{"api.example", "cdn.example"}));
  EXPECT_FALSE(a->has_value());
  ASSERT_NO_FATAL_FAILURE(answer("api.example", std::nullopt));
  EXPECT_TRUE(admitted(a));
  EXPECT_TRUE(admitted(b));
  EXPECT_FALSE(other->has_value()) << "a host waits for its own lookup only";

  // A host that resolved goes ahead at once for a while, then is asked again.
  auto soon = admit("api.example");
  loop->runPending();
  EXPECT_TRUE(admitted(soon));
  loop->advance(10.5);
  admit("api.example");
  EXPECT_EQ(started.size(), 3u);
}

TEST_F(GateTest, AHangingLookupFailsItsCallersAtItsTimeAndIsNeverRunTwice) {
  std::vector<std::shared_ptr<std::optional<Verdict>>> pictures;
  for (int i = 0; i < 50; ++i) pictures.push_back(admit("dead.example"));
  auto healthy = admit("api.example");
  ASSERT_NO_FATAL_FAILURE(answer("api.example", std::nullopt));
  EXPECT_TRUE(admitted(healthy)) << "a dead host's callers never hold up another host";
  loop->advance(9.9);
  EXPECT_FALSE(pictures.front()->has_value());
  loop->advance(0.2);
  for (const auto& picture : pictures) ASSERT_TRUE(refused(picture));
  EXPECT_NE(pictures.front()->value()->find("no answer within 10 s"), std::string::npos) << *pictures.front()->value();

  // Dead for a while: callers fail at once. After that, while the first lookup still runs (its
  // thread cannot be stopped), callers still fail at once and no second lookup starts.
  for (double at : {1.0, 25.0, 300.0}) {
    loop->advance(at);
    auto late = admit("dead.example");
    loop->runPending();
    EXPECT_TRUE(refused(late)) << at;
  }
  EXPECT_EQ(std::count(started.begin(), started.end(), "dead.example"), 1);

  // Once the hung lookup ends, the host may be asked again after its dead period.
  ASSERT_NO_FATAL_FAILURE(answer("dead.example", "Temporary failure in name resolution"));
  loop->advance(20.1);
  admit("dead.example");
  EXPECT_EQ(std::count(started.begin(), started.end(), "dead.example"), 2);
}

TEST_F(GateTest, AFailedLookupMarksTheHostDeadWithItsCause) {
  auto first = admit("nx.example");
  ASSERT_NO_FATAL_FAILURE(answer("nx.example", "Name or service not known"));
  ASSERT_TRUE(refused(first));
  EXPECT_EQ(*first->value(), "cannot resolve \"nx.example\": Name or service not known");
  auto again = admit("nx.example");
  loop->runPending();
  EXPECT_TRUE(refused(again));
  EXPECT_EQ(started.size(), 1u);
  loop->advance(20.1);
  admit("nx.example");
  EXPECT_EQ(started.size(), 2u);
}

TEST_F(GateTest, AddressLiteralsGoAheadWithoutLookupAndHostsAreBounded) {
  for (const char* literal : {"127.0.0.1", "::1", "[::1]"}) {
    auto verdict = admit(literal);
    loop->runPending();
    EXPECT_TRUE(admitted(verdict)) << literal;
  }
  EXPECT_TRUE(started.empty());

  // Three hosts with lookups in flight fill the gate: a fourth fails at once, and is let in once
  // a kept host is done with.
  for (const char* host : {"a.example", "b.example", "c.example"}) admit(host);
  auto fourth = admit("d.example");
  loop->runPending();
  ASSERT_TRUE(refused(fourth));
  EXPECT_NE(fourth->value()->find("too many"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(answer("a.example", std::nullopt));
  admit("d.example");
  EXPECT_EQ(started.back(), "d.example");
}

// Connections connect to what the gate found, so its answer carries the addresses: those of
// the lookup while the host is alive, the literal itself, none for a refused host.
TEST_F(GateTest, ResolvingGivesTheAddressesTheLookupFoundAndNoneForARefusedHost) {
  auto first = resolve("cdn.example");
  answer("cdn.example", std::nullopt, {"2001:db8::5", "192.0.2.5"});
  ASSERT_TRUE(first->has_value());
  EXPECT_FALSE((*first)->refusal);
  EXPECT_EQ((*first)->addresses, (std::vector<std::string>{"2001:db8::5", "192.0.2.5"}));
  auto kept = resolve("cdn.example");
  loop->runPending();
  ASSERT_TRUE(kept->has_value());
  EXPECT_EQ((*kept)->addresses, (*first)->addresses) << "kept while the host is alive, not asked again";
  EXPECT_EQ(started.size(), 1u);

  auto literal = resolve("[2001:db8::1]");
  loop->runPending();
  ASSERT_TRUE(literal->has_value());
  EXPECT_EQ((*literal)->addresses, (std::vector<std::string>{"2001:db8::1"}));

  // A lookup that "succeeds" with no address refuses the host as one that failed.
  auto empty = resolve("empty.example");
  answer("empty.example", std::nullopt, {});
  ASSERT_TRUE(empty->has_value());
  ASSERT_TRUE((*empty)->refusal);
  EXPECT_EQ(*(*empty)->refusal, "cannot resolve \"empty.example\": no address");
  EXPECT_TRUE((*empty)->addresses.empty());

  auto hung = resolve("dead.example");
  loop->advance(10.1);
  ASSERT_TRUE(hung->has_value());
  EXPECT_EQ((*hung)->refusal, HostLookupGate::noAnswerText("dead.example", 10));
  EXPECT_TRUE((*hung)->addresses.empty());
}

}  // namespace
}  // namespace otvtest
