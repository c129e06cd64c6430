#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Database/WebSocketTransport.h"
#include "Platform/Foundation/Url.h"
#include "Platform/Net/GioReachabilityMonitor.h"
#include "Platform/Net/NetworkImageLoader.h"
#include "Platform/Net/SoupHttpClient.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ImageView.h"
#include "support/CannotRunHere.h"
#include "support/LoopbackPeer.h"
#include "support/SilentNameServer.h"

namespace otvtest {

using platform::foundation::Url;
using platform::net::GioReachabilityMonitor;
using platform::net::HttpRequest;
using platform::net::HttpResult;
using platform::net::NetworkImageLoader;
using platform::net::SoupHttpClient;
using platform::runtime::Error;
using platform::runtime::LogCapture;
using platform::runtime::RunLoop;
using platform::ui::Image;
using platform::ui::ImageView;

// Real name lookups against a DNS server that never answers (SilentNameServer.h): "dead.test"
// never resolves, "healthy.test" is in the namespace's hosts file.

TEST(LookupNamespace, AHostThatNeverResolvesHoldsOneLookupAndDelaysNoOtherHost) {
  if (SilentNameServer::innerMark()) OTV_CANNOT_RUN_HERE("this is the run inside the namespace its own run made");
  if (!SilentNameServer::canRun()) OTV_CANNOT_RUN_HERE("no permission to make a network and mount namespace");
  SilentNameServer::runCase("LookupNamespace.Inner", 150);
}

TEST(LookupNamespace, Inner) {
  const auto done = SilentNameServer::innerMark();
  if (!done) OTV_CANNOT_RUN_HERE("runs only inside the namespace the test above makes");
  const SilentNameServer silent;
  ASSERT_TRUE(silent.listening());

  LoopbackPeer api("rest/server.py");
  const std::string healthy = "http://healthy.test:" + std::to_string(api.port()) + "/channels/c1";
  LogCapture log;
  SoupHttpClient client;
  NetworkImageLoader loader;
  // The threads a healthy request starts are there before counting.
  HttpRequest warmUp;
  warmUp.url = healthy;
  std::optional<HttpResult> warm;
  client.send(warmUp, [&](const HttpResult& result) { warm = result; });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return warm.has_value(); }, 10.0));
  ASSERT_TRUE(warm->succeeded()) << warm->failureDescription;
  const std::size_t threadsBefore = SilentNameServer::threadCount();

  // The process watches whether the dead host can be reached, as the SDK watches its API host:
  // each check of the monitor enumerates the host's addresses.
  auto monitor = std::make_shared<GioReachabilityMonitor>("dead.test");
  monitor->startListening();

  // Six seconds of pictures from the dead host, ten a second, each in a view of its own, the
  // database's websocket trying the dead host again three times a second, and a request to the
  // healthy host every second beside them.
  const auto openSocket = platform::database::webSocketTransportFactory();
  std::vector<std::unique_ptr<platform::database::Transport>> sockets;
  int socketsClosed = 0;
  std::vector<std::shared_ptr<ImageView>> views;
  int picturesEnded = 0;
  int healthyAnswered = 0;
  int healthySucceeded = 0;
  std::size_t threadsMost = threadsBefore;
  std::size_t queriesMost = 0;
  for (int tick = 0; tick < 60; ++tick) {
    views.push_back(std::make_shared<ImageView>());
    loader.setImage(views.back(), Url::parse("http://dead.test/p" + std::to_string(tick) + ".png"),
                    [&](std::optional<Image>, std::optional<Error>) { ++picturesEnded; });
    if (tick % 3 == 0) {
      sockets.push_back(openSocket("ws://dead.test/.ws?v=5", {{}, {}, [&] { ++socketsClosed; }}));
    }
    if (tick % 10 == 0) {
      HttpRequest request;
      request.url = healthy;
      request.deadlineSeconds = 5;
      client.send(request, [&](const HttpResult& result) {
        ++healthyAnswered;
        if (result.succeeded()) {
          ++healthySucceeded;
        } else {
          std::cout << "healthy host: " << result.failureDescription << "\n";
        }
      });
    }
    RunLoop::main().runUntil([] { return false; }, 0.1);
    threadsMost = std::max(threadsMost, SilentNameServer::threadCount());
    queriesMost = std::max(queriesMost, SilentNameServer::openQueries());
  }
  ASSERT_TRUE(RunLoop::main().runUntil(
      [&] { return healthyAnswered == 6 && picturesEnded == 60 && socketsClosed == 20; }, 40.0))
      << healthyAnswered << " healthy answers, " << picturesEnded << " pictures ended, " << socketsClosed
      << " sockets closed";
  threadsMost = std::max(threadsMost, SilentNameServer::threadCount());
  queriesMost = std::max(queriesMost, SilentNameServer::openQueries());
  std::cout << "threads: " << threadsBefore << " before, at most " << threadsMost
            << " with 60 pictures and 20 database connections to a host that never resolves; at most " << queriesMost
            << " DNS queries open\n";
  EXPECT_EQ(healthySucceeded, 6) << "the healthy host's requests are not held up by the dead one";
  EXPECT_LE(threadsMost, threadsBefore + 3) << "one lookup for the dead host, not one per picture";
  // Only the gate's lookup of the dead host asks the DNS server: before, the reachability check
  // looked it up twice more (IPv4 and IPv6 apart), each lookup waiting on the server for minutes.
  EXPECT_LE(queriesMost, 1u) << "lookups outside the gate";
  EXPECT_FALSE(monitor->status().isReachable());
  const auto failed = std::count_if(log.lines().begin(), log.lines().end(), [](const std::string& line) {
    return line.rfind("Image loader: could not download http://dead.test/", 0) == 0;
  });
  EXPECT_EQ(failed, 60) << testing::PrintToString(log.lines());
  if (!HasFailure()) std::fclose(std::fopen(done->c_str(), "w"));
}

}  // namespace otvtest
