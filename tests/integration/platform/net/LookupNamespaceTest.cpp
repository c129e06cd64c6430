#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Database/WebSocketTransport.h"
#include "Platform/Foundation/Url.h"
#include "Platform/Net/NetworkImageLoader.h"
#include "Platform/Net/SoupHttpClient.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ImageView.h"
#include "support/CannotRunHere.h"
#include "support/LoopbackPeer.h"
#include "support/NetworkNamespace.h"
#include "support/ScratchFolder.h"

namespace otvtest {

using platform::foundation::Url;
using platform::net::HttpRequest;
using platform::net::HttpResult;
using platform::net::NetworkImageLoader;
using platform::net::SoupHttpClient;
using platform::runtime::Error;
using platform::runtime::LogCapture;
using platform::runtime::RunLoop;
using platform::ui::Image;
using platform::ui::ImageView;

// Real name lookups against a DNS server that never answers. The outer test re-runs this program
// under `unshare -n -m`, inside a network namespace with only loopback and its own resolver
// configuration: names go to 127.0.0.1:53, where the inner run keeps a socket that reads nothing,
// and "healthy.test" is in the namespace's hosts file. Loopback carries a documentation address
// besides 127.0.0.1, since lookups made with AI_ADDRCONFIG find nothing on a machine whose only
// IPv4 address is 127.0.0.1. Nothing can leave the namespace.

namespace {
constexpr const char* kInnerFlag = "OTV_LOOKUP_NETNS_INNER";

std::size_t threadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }
}  // namespace

TEST(LookupNamespace, AHostThatNeverResolvesHoldsOneLookupAndDelaysNoOtherHost) {
  if (std::getenv(kInnerFlag)) OTV_CANNOT_RUN_HERE("this is the run inside the namespace its own run made");
  if (!canUnshare({"-m"})) {
    OTV_CANNOT_RUN_HERE("no permission to make a network and mount namespace");
  }
  ScratchFolder folder;
  write(folder.file("resolv.conf"), "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n");
  write(folder.file("hosts"), "127.0.0.1 localhost healthy.test\n");
  write(folder.file("nsswitch.conf"), "hosts: files dns\n");
  const std::string done = folder.file("done").string();
  const std::string setup = "ip link set lo up && ip addr add 192.0.2.1/32 dev lo && mount --bind " +
                            folder.file("resolv.conf").string() + " /etc/resolv.conf && mount --bind " +
                            folder.file("hosts").string() + " /etc/hosts && mount --bind " +
                            folder.file("nsswitch.conf").string() + " /etc/nsswitch.conf";
  const auto status = runCaseInNetworkNamespace("LookupNamespace.Inner", {std::string(kInnerFlag) + "=" + done}, 150,
                                                {"-m", "--propagation", "private"}, setup);
  const bool innerFinished = std::filesystem::remove(done);
  EXPECT_EQ(status, 0) << "the run inside the namespace failed";
  EXPECT_TRUE(innerFinished) << "the run inside the namespace did not get to its end";
}

TEST(LookupNamespace, Inner) {
  const char* done = std::getenv(kInnerFlag);
  if (!done) OTV_CANNOT_RUN_HERE("runs only inside the namespace the test above makes");
  // The DNS server that never answers: a bound socket nobody reads (no "port unreachable").
  const int silent = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(53);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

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
  const std::size_t threadsBefore = threadCount();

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
    threadsMost = std::max(threadsMost, threadCount());
  }
  ASSERT_TRUE(RunLoop::main().runUntil(
      [&] { return healthyAnswered == 6 && picturesEnded == 60 && socketsClosed == 20; }, 40.0))
      << healthyAnswered << " healthy answers, " << picturesEnded << " pictures ended, " << socketsClosed
      << " sockets closed";
  threadsMost = std::max(threadsMost, threadCount());
  std::cout << "threads: " << threadsBefore << " before, at most " << threadsMost
            << " with 60 pictures and 20 database connections to a host that never resolves\n";
  EXPECT_EQ(healthySucceeded, 6) << "the healthy host's requests are not held up by the dead one";
  EXPECT_LE(threadsMost, threadsBefore + 3) << "one lookup for the dead host, not one per picture";
  const auto failed = std::count_if(log.lines().begin(), log.lines().end(), [](const std::string& line) {
    return line.rfind("Image loader: could not download http://dead.test/", 0) == 0;
  });
  EXPECT_EQ(failed, 60) << testing::PrintToString(log.lines());
  close(silent);
  if (!HasFailure()) std::fclose(std::fopen(done, "w"));
}

}  // namespace otvtest
