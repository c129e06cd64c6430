/*
 * Integration tests that drive OTVNetworkingService, built on a real SoupHttpClient, against one
 * loopback peer running rest/server.py for the whole suite. The fixture points the host settings
 * at the peer's base URL, calls a service method, turns the main run loop until the returned
 * promise settles, then checks either the decoded record or the OTVNetworkingServiceError it was
 * rejected with. The ids passed in (such as "status-404", "body-notjson" or "huge-100") choose
 * what the peer answers. The peer's "/__requests" endpoint lets a test read back what actually
 * arrived.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/CancellationToken.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Net/SoupHttpClient.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Services/API/OTVNetworkingService.h"
#include "support/LoopbackPeer.h"
#include "support/SendAndWait.h"
#include "support/HostSettings.h"
#include "support/Json.h"

namespace otvtest {

using otv::OTVNetworkingService;
using otv::OTVNetworkingServiceError;
using platform::runtime::LogCapture;
using platform::runtime::Promise;
using platform::runtime::RunLoop;

namespace {

class OTVNetworkingServiceRestTest : public testing::Test {
 protected:
  // One peer serves every test in the suite, and it starts before any fixture is built, because
  // the constructor already reads its base URL.
  static void SetUpTestSuite() { peer = std::make_unique<otvtest::LoopbackPeer>("rest/server.py"); }
  static void TearDownTestSuite() { peer.reset(); }

  // This runs after the service member is built, and the closed-port test changes the host later,
  // so the service must read the host setting for each request.
  OTVNetworkingServiceRestTest() { settings.setApiHost(peer->baseUrl()); }

  template <class T>
  Promise<T> settle(Promise<T> promise) {
    // EXPECT rather than ASSERT: after the 10 s limit the still-pending promise is returned
    // anyway, and the caller's isFulfilled or isRejected check then fails.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !promise.isPending(); }, 10.0));
    return promise;
  }
  template <class T>
  std::optional<OTVNetworkingServiceError> rejection(const Promise<T>& promise) {
    settle(promise);
    // A fulfilled promise, or one still pending after a timeout, gives nullopt, so comparing it
    // with an error value fails the test.
    if (!promise.isRejected()) return std::nullopt;
    // The `template` keyword is required because `promise` has a dependent type.
    return promise.error()->template as<OTVNetworkingServiceError>();
  }

  static std::unique_ptr<otvtest::LoopbackPeer> peer;
  otvtest::HostSettings settings;
  LogCapture log;
  OTVNetworkingService service{std::make_shared<platform::net::SoupHttpClient>()};
};
// The static member is defined out of class, and it stays null until SetUpTestSuite runs.
std::unique_ptr<otvtest::LoopbackPeer> OTVNetworkingServiceRestTest::peer;

}  // namespace

// Seven methods run against the peer's fixture ids c1, s1 and poll1; the counts 2, 3 and 2 must
// match what the peer serves.
TEST_F(OTVNetworkingServiceRestTest, SevenRequestsDecodeTheServedRecords) {
  const auto channel = settle(service.fetchChannelDetails("c1"));
  ASSERT_TRUE(channel.isFulfilled());
  EXPECT_EQ(channel.result()->name, "Loopback Channel");
  ASSERT_TRUE(channel.result()->live);
  EXPECT_EQ(channel.result()->live->id(), "s1");

  const auto stream = settle(service.fetchStreamDetails("c1", "s1"));
  ASSERT_TRUE(stream.isFulfilled());
  EXPECT_EQ((*stream.result())->name(), "Live Stream");

  const auto queuePoints = settle(service.fetchStreamQueuePoints("c1", "s1"));
  ASSERT_TRUE(queuePoints.isFulfilled());
  EXPECT_EQ(queuePoints.result()->size(), 2u);

  const auto events = settle(service.fetchStreamEvents("c1", "s1"));
  ASSERT_TRUE(events.isFulfilled());
  EXPECT_EQ(events.result()->size(), 3u);

  const auto poll = settle(service.fetchPollDetails("poll1"));
  ASSERT_TRUE(poll.isFulfilled());
  EXPECT_EQ(poll.result()->choices->size(), 2u);

  const auto vote = settle(service.pollVote("poll1", "ch1"));
  ASSERT_TRUE(vote.isFulfilled());
  EXPECT_EQ(vote.result()->id, "poll1");

  const auto configuration = settle(service.fetchChannelConfiguration("c1"));
  ASSERT_TRUE(configuration.isFulfilled());
  EXPECT_EQ(configuration.result()->channelId, "c1");
}

// The mapping differs by method: fetches turn a 500 status or a bad body into BadRequest, while
// pollVote turns them into NotFound. Even a 201 status rejects a stream fetch.
TEST_F(OTVNetworkingServiceRestTest, ServerErrorsAndOddBodiesRejectAsTheServiceSays) {
  using E = OTVNetworkingServiceError;
  EXPECT_EQ(rejection(service.fetchChannelDetails("status-404")), E::NotFound);
  EXPECT_EQ(rejection(service.fetchChannelDetails("status-500")), E::BadRequest);
  EXPECT_EQ(rejection(service.fetchStreamDetails("c1", "status-201")), E::BadRequest);
  EXPECT_EQ(rejection(service.pollVote("status-500", "ch1")), E::NotFound);
  EXPECT_EQ(rejection(service.pollVote("poll1", "body-notjson")), E::NotFound);
  EXPECT_EQ(rejection(service.fetchPollDetails("body-array")), E::BadRequest);
  EXPECT_EQ(rejection(service.fetchStreamEvents("c1", "body-object")), E::BadRequest);
  EXPECT_EQ(rejection(service.fetchChannelConfiguration("body-empty")), E::BadRequest);
  // An empty JSON array is a valid, empty events list, not an error.
  const auto none = settle(service.fetchStreamEvents("c1", "body-emptyarray"));
  ASSERT_TRUE(none.isFulfilled());
  EXPECT_TRUE(none.result()->empty());
}

// Answers of 100 MiB reject as the failures they stand for, without being read whole.
TEST_F(OTVNetworkingServiceRestTest, HugeAnswersRejectAsBadRequestsOrByTheirStatus) {
  using E = OTVNetworkingServiceError;
  // Size wins over status for a 500 answer, which still gives BadRequest, but a 404 keeps its
  // NotFound.
  EXPECT_EQ(rejection(service.fetchChannelDetails("huge-100")), E::BadRequest);
  EXPECT_EQ(rejection(service.fetchChannelDetails("streamed-100")), E::BadRequest);
  EXPECT_EQ(rejection(service.fetchChannelDetails("gzipped-100")), E::BadRequest);
  EXPECT_EQ(rejection(service.fetchChannelDetails("huge-100-500")), E::BadRequest);
  EXPECT_EQ(rejection(service.fetchChannelDetails("huge-100-404")), E::NotFound);
  EXPECT_EQ(rejection(service.fetchChannelConfiguration("huge-100")), E::BadRequest);
  EXPECT_EQ(rejection(service.pollVote("huge-100", "ch1")), E::NotFound);
  // Runs after the refused answers to show the same client still completes a normal request.
  const auto channel = settle(service.fetchChannelDetails("c1"));
  EXPECT_TRUE(channel.isFulfilled()) << "the client goes on serving";
}

TEST_F(OTVNetworkingServiceRestTest, IdsArriveAsSingleEncodedSegmentsAndTheVoteHasNoBody) {
  // The id must reach the peer as one path segment, with the space and slash percent-encoded, so
  // the "/.." in it never acts as a path step.
  const auto channel = settle(service.fetchChannelDetails("a b/../c"));
  EXPECT_TRUE(channel.isFulfilled());
  settle(service.pollVote("poll1", "ch1"));

  platform::net::SoupHttpClient http;
  platform::net::HttpRequest request;
  request.url = peer->baseUrl() + "/__requests";
  // A separate client reads the log. Because the peer is shared, the log also holds earlier tests'
  // requests, so the loop only looks for matches.
  const auto requests = parseJson(otvtest::sendAndWait(http, request).body);
  bool sawChannel = false;
  bool sawVote = false;
  for (const auto& request : requests) {
    if (request["path"] == "/channels/a%20b%2F..%2Fc") sawChannel = true;
    if (request["method"] == "POST" && request["path"] == "/polls/poll1/choices/ch1") {
      sawVote = true;
      // The vote POST must carry no Content-Type header and an empty body.
      EXPECT_FALSE(request["headers"].contains("Content-Type"));
      EXPECT_EQ(request["body"], "");
    }
  }
  EXPECT_TRUE(sawChannel);
  EXPECT_TRUE(sawVote);
}

TEST_F(OTVNetworkingServiceRestTest, CancelledStreamRequestAndNoConnection) {
  auto slow = service.fetchStreamDetails("c1", "slow-2000");
  // Turns the loop for 0.1 s so the slow request is in flight before it is cancelled.
  RunLoop::main().runUntil([] { return false; }, 0.1);
  otv::cancelTask(slow);
  settle(slow);
  ASSERT_TRUE(slow.isRejected());
  // A cancelled request rejects with a cancellation, not with an OTVNetworkingServiceError.
  EXPECT_TRUE(slow.error()->isCancellation());

  // The temporary peer stops when the lambda returns, so its port most likely has no listener when
  // it is used below.
  const int closedPort = [] { return otvtest::LoopbackPeer("rest/server.py").port(); }();
  settings.setApiHost("http://127.0.0.1:" + std::to_string(closedPort));
  // A refused connection maps like a server error: BadRequest for the fetches, NotFound for the
  // vote.
  EXPECT_EQ(rejection(service.fetchStreamDetails("c1", "s1")), OTVNetworkingServiceError::BadRequest);
  EXPECT_EQ(rejection(service.fetchChannelDetails("c1")), OTVNetworkingServiceError::BadRequest);
  EXPECT_EQ(rejection(service.pollVote("poll1", "ch1")), OTVNetworkingServiceError::NotFound);
}

}  // namespace otvtest
