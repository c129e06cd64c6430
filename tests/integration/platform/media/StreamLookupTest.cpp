// The player's stream source and the names of its hosts: its lookups go through the process's
// gate like every other connection's, and a request that got no response names its cause in the
// HTTP client's words. Real peers: a TLS server on 127.0.0.1 whose certificate no authority
// signed, and a DNS server that never answers, in a network namespace of the test's own.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Media/StreamSource.h"
#include "Platform/Net/HostLookupGate.h"
#include "Platform/Net/SoupHttpClient.h"
#include "Platform/Runtime/RunLoop.h"
#include "support/CannotRunHere.h"
#include "support/GStreamerAvailability.h"
#include "support/SelfSignedCertificate.h"
#include "support/SilentNameServer.h"
#include "support/ThreadedHttpServer.h"

namespace otvtest {
namespace {

using platform::media::GStreamerMediaPlayer;
using platform::net::HostLookupGate;
using platform::net::HttpRequest;
using platform::net::HttpResult;
using platform::net::SoupHttpClient;
using platform::runtime::RunLoop;

// A fetch of one address by the stream source alone, run while the main loop turns (the gate
// answers there): its error's message once it fails.
class SourceFetch {
 public:
  SourceFetch(const std::string& address, guint stallSeconds) : pipeline_(gst_pipeline_new(nullptr)) {
    GstElement* source = gst_element_make_from_uri(GST_URI_SRC, address.c_str(), nullptr, nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!source || !sink) return;
    g_object_set(source, platform::media::kStallTimeoutProperty, stallSeconds, nullptr);
    gst_bin_add_many(GST_BIN(pipeline_), source, sink, nullptr);
    gst_element_link(source, sink);
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  }
  ~SourceFetch() {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }
  SourceFetch(const SourceFetch&) = delete;
  SourceFetch& operator=(const SourceFetch&) = delete;

  // The message of the pipeline's first error, once there is one.
  const std::optional<std::string>& failure() {
    GstBus* bus = gst_element_get_bus(pipeline_);
    while (!failure_) {
      GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
      if (!message) break;
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      failure_ = error ? error->message : "";
      g_clear_error(&error);
      gst_message_unref(message);
    }
    gst_object_unref(bus);
    return failure_;
  }

 private:
  GstElement* pipeline_;
  std::optional<std::string> failure_;
};

// Sends a GET for `url` with the HTTP client; its failure's description lands in the slot.
std::shared_ptr<std::optional<std::string>> requestFailure(SoupHttpClient& client, const std::string& url) {
  auto failure = std::make_shared<std::optional<std::string>>();
  HttpRequest request;
  request.url = url;
  request.deadlineSeconds = 60;
  client.send(request, [failure](const HttpResult& result) { *failure = result.failureDescription; });
  return failure;
}

// Runs the main loop until `done` holds, at most `seconds`; the stream source's errors wake it
// for nothing, so it looks every 50 ms.
template <typename Done>
bool waitFor(Done done, double seconds) {
  const double until = RunLoop::main().now() + seconds;
  while (!done()) {
    if (RunLoop::main().now() >= until) return false;
    RunLoop::main().runUntil([] { return false; }, 0.05);
  }
  return true;
}

bool startsStreams() { return gst_init_check(nullptr, nullptr, nullptr) && platform::media::registerStreamSource(); }

// Before, the stream source told a refused certificate as "Could not read from the server", the
// cause only in its debug text.
TEST(StreamFailureCause, ARefusedCertificateIsNamedAsTheHttpClientNamesIt) {
  ASSERT_TRUE(startsStreams()) << "GStreamer did not start or the stream source did not register";
  const SelfSignedCertificate certificate;
  std::string problem;
  GTlsCertificate* tls = certificate.tlsCertificate(problem);
  ASSERT_NE(tls, nullptr) << problem;
  ThreadedHttpServer server(
      "untrusted",
      [](SoupServerMessage* message, const std::string&) {
        ThreadedHttpServer::respond(message, "application/vnd.apple.mpegurl", "#EXTM3U\n");
      },
      tls);
  g_object_unref(tls);
  ASSERT_EQ(server.problem(), "");
  const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/live.m3u8";

  SoupHttpClient client;
  const auto told = requestFailure(client, url);
  SourceFetch fetch("otv+" + url, 10);
  ASSERT_TRUE(waitFor([&] { return told->has_value() && fetch.failure(); }, 30));
  ASSERT_NE(**told, "");
  EXPECT_NE((*told)->find("certificate"), std::string::npos) << **told;
  EXPECT_EQ(*fetch.failure(), **told);
}

TEST(StreamLookupNamespace, AHostThatNeverResolvesCostsItsItemsOneLookupNamedAsTheHttpClientNamesIt) {
  if (SilentNameServer::innerMark()) OTV_CANNOT_RUN_HERE("this is the run inside the namespace its own run made");
  if (!SilentNameServer::canRun()) OTV_CANNOT_RUN_HERE("no permission to make a network and mount namespace");
  SilentNameServer::runCase("StreamLookupNamespace.Inner", 200);
}

TEST(StreamLookupNamespace, Inner) {
  const auto done = SilentNameServer::innerMark();
  if (!done) OTV_CANNOT_RUN_HERE("runs only inside the namespace the test above makes");
  if (const auto missing = missingMediaPlayerElement(); !missing.empty()) OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
  ASSERT_TRUE(startsStreams());
  const SilentNameServer silent;
  ASSERT_TRUE(silent.listening());
  const double lookupSeconds = HostLookupGate::shared()->options().lookupSeconds;

  // A lookup that gives no answer: the stream source and the HTTP client, asking at once, are
  // told the same; one whose own stall limit comes first names the lookup it waited for. Before,
  // both streams said "The server did not answer in time".
  {
    SoupHttpClient client;
    const auto told = requestFailure(client, "http://dead.test/live.m3u8");
    SourceFetch patient("otv+http://dead.test/live.m3u8", 30);
    SourceFetch hasty("otv+http://late.test/live.m3u8", 2);
    ASSERT_TRUE(waitFor([&] { return hasty.failure().has_value(); }, 10));
    EXPECT_EQ(*hasty.failure(), HostLookupGate::noAnswerText("late.test", 2));
    ASSERT_TRUE(waitFor([&] { return told->has_value() && patient.failure(); }, lookupSeconds + 10));
    EXPECT_EQ(**told, HostLookupGate::noAnswerText("dead.test", lookupSeconds));
    EXPECT_EQ(*patient.failure(), **told);
  }

  // Twenty items of a host that never resolves, each played until it fails or for a second. The
  // player's threads are there before counting: it has played an item that failed. The lookups
  // of the two hosts above still wait, each on a thread of its own.
  GStreamerMediaPlayer player(GStreamerMediaPlayer::Options{});
  player.replaceCurrentItem("http://127.0.0.1:9/refused.m3u8");
  player.play();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return player.error().has_value(); }, 30));
  RunLoop::main().runUntil([] { return false; }, 1.0);
  const std::size_t threadsBefore = SilentNameServer::threadCount();
  const std::size_t queriesBefore = SilentNameServer::openQueries();
  std::size_t threadsMost = threadsBefore;
  std::size_t queriesMost = queriesBefore;
  int failed = 0;
  for (int item = 0; item < 20; ++item) {
    player.replaceCurrentItem("http://never.test/live" + std::to_string(item) + ".m3u8");
    player.play();
    const double began = RunLoop::main().now();
    while (!player.error() && RunLoop::main().now() - began < 1.0) {
      RunLoop::main().runUntil([] { return false; }, 0.1);
      threadsMost = std::max(threadsMost, SilentNameServer::threadCount());
      queriesMost = std::max(queriesMost, SilentNameServer::openQueries());
    }
    if (player.error()) ++failed;
  }
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return player.error().has_value(); }, lookupSeconds + 10));
  RunLoop::main().runUntil([] { return false; }, 1.0);
  const std::size_t threadsAfter = SilentNameServer::threadCount();
  std::cout << "threads: " << threadsBefore << " before, at most " << threadsMost << " while, " << threadsAfter
            << " after 20 items of a host that never resolves (" << failed << " failed within their second); "
            << queriesBefore << " DNS queries open before, at most " << queriesMost << " while\n";
  EXPECT_LE(queriesMost, queriesBefore + 1) << "one lookup for the host, not one per item";
  EXPECT_LE(threadsAfter, threadsBefore + 3) << "one lookup for the host, not a thread per item";
  EXPECT_NE(player.error()->find("never.test"), std::string::npos) << *player.error();
  if (!HasFailure()) std::fclose(std::fopen(done->c_str(), "w"));
}

}  // namespace
}  // namespace otvtest
