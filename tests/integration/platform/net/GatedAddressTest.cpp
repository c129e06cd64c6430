// Connections to a GatedAddress on the real GLib loop, with a gate whose lookups the test answers:
// they connect to what the gate found, fail with its words, and a wait for it ends at once when
// its connection is cancelled, on the main loop as on another thread.
#include "Platform/Net/GatedAddress.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Net/HostLookupGate.h"
#include "Platform/Net/MainContextScope.h"
#include "Platform/Runtime/RunLoop.h"

namespace otvtest {
namespace {

using platform::net::HostLookupGate;
using platform::net::newGatedAddress;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;
using Answer = HostLookupGate::Answer;

class GatedAddressTest : public testing::Test {
 protected:
  void SetUp() override {
    listener_ = g_socket_listener_new();
    port_ = g_socket_listener_add_any_inet_port(listener_, nullptr, nullptr);
    ASSERT_NE(port_, 0);
  }
  void TearDown() override {
    g_socket_listener_close(listener_);
    g_object_unref(listener_);
  }

  // The outcome of an asynchronous connection to `host` on the main loop: nothing while it runs,
  // then "connected" or the error's message.
  std::shared_ptr<std::optional<std::string>> connect(const std::string& host, GCancellable* cancellable = nullptr) {
    auto outcome = std::make_shared<std::optional<std::string>>();
    GSocketConnectable* address = newGatedAddress(host, port_, {});
    GSocketClient* client = g_socket_client_new();
    platform::net::MainContextScope onMainLoop;
    g_socket_client_connect_async(
        client, address, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<std::optional<std::string>>> slot(
              static_cast<std::shared_ptr<std::optional<std::string>>*>(data));
          GError* error = nullptr;
          GSocketConnection* connection = g_socket_client_connect_finish(G_SOCKET_CLIENT(source), result, &error);
          **slot = connection ? "connected" : error->message;
          if (connection) g_object_unref(connection);
          g_clear_error(&error);
        },
        new std::shared_ptr<std::optional<std::string>>(outcome));
    g_object_unref(client);
    g_object_unref(address);
    return outcome;
  }

  std::map<std::string, std::function<void(Answer)>> lookups;  // those the test has not answered
  std::shared_ptr<HostLookupGate> gate = std::make_shared<HostLookupGate>(
      [this](const std::string& host, std::function<void(Answer)> done) { lookups[host] = std::move(done); },
      HostLookupGate::Options{});
  ScopedService<HostLookupGate> installed{HostLookupGate::service(), gate};
  GSocketListener* listener_ = nullptr;
  guint16 port_ = 0;
};

TEST_F(GatedAddressTest, AConnectionGoesToTheAddressesTheGateFoundOrFailsWithItsWords) {
  auto literal = connect("127.0.0.1");
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return literal->has_value(); }, 10));
  EXPECT_EQ(**literal, "connected") << "an address literal needs no lookup";
  EXPECT_TRUE(lookups.empty());

  // The name is the gate's to resolve: here to loopback, whatever the system's files say of it.
  auto named = connect("api.example");
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return lookups.count("api.example") > 0; }, 10));
  lookups["api.example"](Answer{std::nullopt, {"127.0.0.1"}});
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return named->has_value(); }, 10));
  EXPECT_EQ(**named, "connected");

  auto refused = connect("nx.example");
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return lookups.count("nx.example") > 0; }, 10));
  lookups["nx.example"](Answer{"Name or service not known", {}});
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return refused->has_value(); }, 10));
  EXPECT_EQ(**refused, "cannot resolve \"nx.example\": Name or service not known");
}

TEST_F(GatedAddressTest, AWaitForTheGateEndsAtOnceWhenItsConnectionIsCancelled) {
  // On the main loop.
  GCancellable* cancellable = g_cancellable_new();
  auto waiting = connect("slow.example", cancellable);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return lookups.count("slow.example") > 0; }, 10));
  g_cancellable_cancel(cancellable);
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return waiting->has_value(); }, 1)) << "still waiting for the gate";
  g_object_unref(cancellable);

  // On another thread, blocking, while the main loop turns; then the gate's late answer finds no
  // one waiting.
  GCancellable* other = g_cancellable_new();
  std::optional<std::string> blocked;
  std::thread thread([&] {
    GSocketConnectable* address = newGatedAddress("slower.example", port_, {});
    GSocketClient* client = g_socket_client_new();
    GError* error = nullptr;
    GSocketConnection* connection = g_socket_client_connect(client, address, other, &error);
    blocked = connection ? "connected" : error->message;
    if (connection) g_object_unref(connection);
    g_clear_error(&error);
    g_object_unref(client);
    g_object_unref(address);
  });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return lookups.count("slower.example") > 0; }, 10));
  const double cancelled = RunLoop::main().now();
  g_cancellable_cancel(other);
  thread.join();
  EXPECT_LT(RunLoop::main().now() - cancelled, 1.0);
  ASSERT_TRUE(blocked.has_value());
  EXPECT_NE(*blocked, "connected");
  lookups["slower.example"](Answer{std::nullopt, {"127.0.0.1"}});
  lookups["slow.example"](Answer{std::nullopt, {"127.0.0.1"}});
  RunLoop::main().runUntil([] { return false; }, 0.1);
  g_object_unref(other);
}

}  // namespace
}  // namespace otvtest
