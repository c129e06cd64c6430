#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/CancellationToken.h"
#include "Testing/Net/FakeHttpClient.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Services/API/OTVNetworkingService.h"
#include "support/HostSettings.h"

namespace otvtest {

using otv::OTVNetworkingService;
using otv::OTVNetworkingServiceError;
using platform::net::FakeHttpClient;
using platform::net::HttpMethod;
using platform::runtime::Error;
using platform::runtime::LogCapture;
using platform::runtime::ManualRunLoop;
using platform::runtime::Promise;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;
using Reply = FakeHttpClient::Reply;

namespace {

const std::string kBase = "http://api.test/v1";

// How a promise settled: "fulfilled", "BadRequest", "NotFound", "cancelled" or "pending".
template <class T>
std::string outcome(const Promise<T>& promise) {
  if (promise.isPending()) return "pending";
  if (promise.isFulfilled()) return "fulfilled";
  const Error& error = *promise.error();
  if (error.isCancellation()) return "cancelled";
  if (auto value = error.as<OTVNetworkingServiceError>()) return std::string(otv::caseName(*value));
  return "other error";
}

// One of the seven requests, made uniform for tables: sends with fixed ids and reports the
// settled outcome through `settled`.
struct Request {
  std::string name;
  HttpMethod method;
  std::string path;  // after the base URL, for the ids below
  std::function<std::function<std::string()>(OTVNetworkingService&)> send;
  std::string goodBody;
};

template <class T>
std::function<std::string()> watch(Promise<T> promise) {
  return [promise] { return outcome(promise); };
}

const std::vector<Request>& sevenRequests() {
  static const std::vector<Request> requests = {
      {"fetchChannelDetails", HttpMethod::get, "/channels/abc",
       [](OTVNetworkingService& s) { return watch(s.fetchChannelDetails("abc")); }, "{\"_id\":\"abc\"}"},
      {"fetchStreamDetails", HttpMethod::get, "/channels/abc/streams/s1",
       [](OTVNetworkingService& s) { return watch(s.fetchStreamDetails("abc", "s1")); }, "{\"_id\":\"s1\"}"},
      {"fetchStreamQueuePoints", HttpMethod::get, "/channels/abc/streams/s1/qp",
       [](OTVNetworkingService& s) { return watch(s.fetchStreamQueuePoints("abc", "s1")); }, "[{}]"},
      {"fetchStreamEvents", HttpMethod::get, "/channels/abc/streams/s1/events",
       [](OTVNetworkingService& s) { return watch(s.fetchStreamEvents("abc", "s1")); }, "[{},{}]"},
      {"fetchPollDetails", HttpMethod::get, "/polls/p1",
       [](OTVNetworkingService& s) { return watch(s.fetchPollDetails("p1")); }, "{\"_id\":\"p1\"}"},
      {"pollVote", HttpMethod::post, "/polls/p1/choices/c2",
       [](OTVNetworkingService& s) { return watch(s.pollVote("p1", "c2")); }, "{\"_id\":\"p1\"}"},
      {"fetchChannelConfiguration", HttpMethod::get, "/channels/abc/live/player/config",
       [](OTVNetworkingService& s) { return watch(s.fetchChannelConfiguration("abc")); }, "{}"},
  };
  return requests;
}

class OTVNetworkingServiceTest : public testing::Test {
 protected:
  OTVNetworkingServiceTest() { settings.setApiHost(kBase); }

  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
  otvtest::HostSettings settings;
  LogCapture log;  // keeps the base URL's console lines out of the test output
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  OTVNetworkingService service{http};
};

}  // namespace

TEST_F(OTVNetworkingServiceTest, EachRequestSendsOneRequestToItsPathAndSettlesWithTheRecord) {
  for (const auto& request : sevenRequests()) {
    http->script(kBase + request.path, Reply::status(200, request.goodBody));
    const std::size_t before = http->requests().size();
    auto settled = request.send(service);
    EXPECT_EQ(settled(), "pending") << request.name;
    loop->runPending();
    EXPECT_EQ(settled(), "fulfilled") << request.name;
    ASSERT_EQ(http->requests().size(), before + 1) << request.name;
    const auto& sent = http->requests().back();
    EXPECT_EQ(sent.url, kBase + request.path) << request.name;
    EXPECT_EQ(sent.method, request.method) << request.name;
    EXPECT_FALSE(sent.body) << request.name << ": no body, so no content type";
    EXPECT_TRUE(sent.headers.empty()) << request.name;
  }
}

TEST_F(OTVNetworkingServiceTest, FailuresRejectByTheTableOfOutcomes) {
  struct Row {
    std::string what;
    Reply reply;
    std::string plain;   // the five plain requests
    std::string stream;  // fetchStreamDetails
    std::string vote;    // pollVote
  };
  const std::vector<Row> rows = {
      {"200 undecodable", Reply::status(200, "not json"), "BadRequest", "BadRequest", "NotFound"},
      {"200 empty body", Reply::status(200, ""), "BadRequest", "BadRequest", "NotFound"},
      {"404", Reply::status(404, "{}"), "NotFound", "NotFound", "NotFound"},
      {"500", Reply::status(500, "{}"), "BadRequest", "BadRequest", "NotFound"},
      {"201 decodable", Reply::status(201, "{}"), "BadRequest", "BadRequest", "NotFound"},
      {"204", Reply::status(204), "BadRequest", "BadRequest", "NotFound"},
      {"400", Reply::status(400, "[]"), "BadRequest", "BadRequest", "NotFound"},
      {"no response", Reply::noResponse(), "BadRequest", "BadRequest", "NotFound"},
      {"404 with a body past the limit", Reply::status(404, std::string(OTVNetworkingService::kMaxBodyBytes + 1, ' ')),
       "NotFound", "NotFound", "NotFound"},
      {"an answer that never ends", Reply::hold(), "BadRequest", "BadRequest", "NotFound"},
  };
  for (const auto& row : rows) {
    for (const auto& request : sevenRequests()) {
      http->script(kBase + request.path, row.reply);
      auto settled = request.send(service);
      loop->advance(OTVNetworkingService::kDeadlineSeconds);
      const std::string& expected = request.name == "pollVote"             ? row.vote
                                    : request.name == "fetchStreamDetails" ? row.stream
                                                                           : row.plain;
      EXPECT_EQ(settled(), expected) << request.name << " on " << row.what;
    }
  }
}

// A body is taken up to the limit and refused past it, whatever it holds: the request's good
// body padded with blanks to the limit decodes, one blank more rejects.
TEST_F(OTVNetworkingServiceTest, BodiesUpToTheLimitDecodeAndLongerOnesReject) {
  for (const auto& request : sevenRequests()) {
    for (const std::size_t size : {OTVNetworkingService::kMaxBodyBytes, OTVNetworkingService::kMaxBodyBytes + 1}) {
      std::string body = request.goodBody;
      body.resize(size, ' ');
      http->script(kBase + request.path, Reply::status(200, std::move(body)));
      auto settled = request.send(service);
      loop->runPending();
      const bool fits = size <= OTVNetworkingService::kMaxBodyBytes;
      EXPECT_EQ(settled(), fits ? "fulfilled" : request.name == "pollVote" ? "NotFound" : "BadRequest")
          << request.name << " with " << size << " bytes";
      EXPECT_EQ(http->requests().back().maxBodyBytes, OTVNetworkingService::kMaxBodyBytes) << request.name;
      EXPECT_EQ(http->requests().back().deadlineSeconds, OTVNetworkingService::kDeadlineSeconds) << request.name;
    }
  }
}

// The deadline counts from the request, not from the last byte: an answer that keeps coming
// slowly still ends the request in time.
TEST_F(OTVNetworkingServiceTest, AnAnswerThatNeverEndsRejectsAtTheDeadlineNotBefore) {
  http->script(kBase + "/channels/abc", Reply::hold());
  auto channel = service.fetchChannelDetails("abc");
  loop->advance(OTVNetworkingService::kDeadlineSeconds - 0.1);
  EXPECT_EQ(outcome(channel), "pending");
  loop->advance(0.1);
  EXPECT_EQ(outcome(channel), "BadRequest");
}

TEST_F(OTVNetworkingServiceTest, BodyShapeMustMatchTheRequest) {
  http->script(kBase + "/channels/abc", Reply::status(200, "{}"));
  auto channel = service.fetchChannelDetails("abc");
  http->script(kBase + "/channels/abc/streams/s1/events", Reply::status(200, "[]"));
  auto noEvents = service.fetchStreamEvents("abc", "s1");
  http->script(kBase + "/channels/abc/streams/s1/qp", Reply::status(200, "{\"_id\":\"q\"}"));
  auto objectForList = service.fetchStreamQueuePoints("abc", "s1");
  http->script(kBase + "/polls/p1", Reply::status(200, "[{\"_id\":\"p1\"}]"));
  auto arrayForRecord = service.fetchPollDetails("p1");
  http->script(kBase + "/channels/abc/streams/s2", Reply::status(200, "{\"_id\":\"s2\",\"name\":\"Two\"}"));
  auto stream = service.fetchStreamDetails("abc", "s2");
  loop->runPending();

  ASSERT_TRUE(channel.isFulfilled());
  EXPECT_EQ(*channel.result(), otv::OTVChannel()) << "{} gives the all-default channel";
  ASSERT_TRUE(noEvents.isFulfilled());
  EXPECT_TRUE(noEvents.result()->empty());
  EXPECT_EQ(outcome(objectForList), "BadRequest");
  EXPECT_EQ(outcome(arrayForRecord), "BadRequest");
  ASSERT_TRUE(stream.isFulfilled());
  EXPECT_EQ((*stream.result())->name(), "Two");
}

TEST_F(OTVNetworkingServiceTest, IdsGoIntoThePathAsOneEncodedSegmentEach) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"abc", "/channels/abc"},
      {"a b", "/channels/a%20b"},
      {"a/b", "/channels/a%2Fb"},
      {"../admin", "/channels/..%2Fadmin"},
      {"x?y#z", "/channels/x%3Fy%23z"},
      {"é", "/channels/%C3%A9"},
      {"", "/channels/"},
  };
  for (const auto& [id, path] : cases) {
    http->script(kBase + path, Reply::status(200, "{}"));
    auto channel = service.fetchChannelDetails(id);
    loop->runPending();
    EXPECT_EQ(http->requests().back().url, kBase + path) << id;
    EXPECT_TRUE(channel.isFulfilled()) << id;
  }
  service.pollVote("p 1", "c/2");
  EXPECT_EQ(http->requests().back().url, kBase + "/polls/p%201/choices/c%2F2");
}

// The HTTP client drops "." and ".." segments (also percent-encoded) from a path, so such an id
// would reach another resource ("/channels/.." is "/"); the request is not sent at all.
TEST_F(OTVNetworkingServiceTest, DotSegmentIdsSendNothingAndFailAsWithoutResponse) {
  for (const std::string id : {".", ".."}) {
    const std::vector<std::pair<std::string, std::function<std::string()>>> requests = {
        {"BadRequest", watch(service.fetchChannelDetails(id))},
        {"BadRequest", watch(service.fetchStreamDetails("abc", id))},
        {"BadRequest", watch(service.fetchStreamQueuePoints(id, "s1"))},
        {"BadRequest", watch(service.fetchStreamEvents("abc", id))},
        {"BadRequest", watch(service.fetchPollDetails(id))},
        {"NotFound", watch(service.pollVote("p1", id))},
        {"NotFound", watch(service.pollVote(id, "c2"))},
        {"BadRequest", watch(service.fetchChannelConfiguration(id))},
    };
    loop->runPending();
    EXPECT_TRUE(http->requests().empty()) << id;
    for (const auto& [expected, settled] : requests) EXPECT_EQ(settled(), expected) << id;
  }
  http->script(kBase + "/channels/...", Reply::status(200, "{}"));
  EXPECT_EQ(outcome(service.fetchChannelDetails("...")), "pending") << "three dots are an ordinary segment";
}

TEST_F(OTVNetworkingServiceTest, BaseUrlIsReadForEveryRequestAndAnEmptyOneGivesNoResponse) {
  service.fetchChannelDetails("abc");
  settings.setApiHost("http://other.test");
  service.fetchChannelDetails("abc");
  EXPECT_EQ(http->requests()[0].url, kBase + "/channels/abc");
  EXPECT_EQ(http->requests()[1].url, "http://other.test/channels/abc");

  settings.setApiHost("");
  for (const auto& request : sevenRequests()) {
    auto settled = request.send(service);
    loop->runPending();
    EXPECT_EQ(http->requests().back().url, request.path);
    EXPECT_EQ(settled(), request.name == "pollVote" ? "NotFound" : "BadRequest") << request.name;
  }
}

TEST_F(OTVNetworkingServiceTest, CancelTaskRejectsAPendingStreamRequestWithTheCancellationError) {
  const std::string url = kBase + "/channels/abc/streams/s1";
  http->script(url, Reply::hold());
  auto pending = service.fetchStreamDetails("abc", "s1");
  loop->runPending();
  EXPECT_EQ(http->heldUrls(), std::vector<std::string>{url});
  otv::cancelTask(pending);
  loop->runPending();
  EXPECT_EQ(outcome(pending), "cancelled");
  EXPECT_TRUE(http->heldUrls().empty()) << "the HTTP request itself was cancelled";

  http->script(url, Reply::status(200, "{\"_id\":\"s1\"}"));
  auto settled = service.fetchStreamDetails("abc", "s1");
  loop->runPending();
  otv::cancelTask(settled);
  otv::cancelTask(settled);
  loop->runPending();
  EXPECT_EQ(outcome(settled), "fulfilled") << "cancelling after the response changes nothing";
}

TEST_F(OTVNetworkingServiceTest, RequestOutlivesTheServiceThatSentIt) {
  const std::string url = kBase + "/polls/p1";
  http->script(url, Reply::hold());
  auto service = std::make_unique<OTVNetworkingService>(http);
  auto poll = service->fetchPollDetails("p1");
  service.reset();
  http->completeHeld(url, Reply::status(200, "{\"_id\":\"p1\"}"));
  loop->runPending();
  ASSERT_TRUE(poll.isFulfilled());
  EXPECT_EQ(poll.result()->id, "p1");
}

TEST(OTVNetworkingServiceError, EqualAndHashedByCaseAndUsableAsARejection) {
  using E = OTVNetworkingServiceError;
  EXPECT_EQ(std::hash<E>()(E::BadRequest), 0u);
  EXPECT_EQ(std::hash<E>()(E::NotFound), 1u);
  const Error error = otv::toError(E::NotFound);
  EXPECT_EQ(error.as<E>(), E::NotFound);
  EXPECT_FALSE(error.isCancellation());
  EXPECT_EQ(error.description(), "The operation couldn’t be completed. (OTVNetworkingServiceError.NotFound)");
}

TEST(PromiseCancellationToken, CallbackRunsAtMostOncePerRegistrationAndOnlyTheLatest) {
  auto loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
  auto [pending, resolver] = Promise<int>::pending();
  const Promise<int> promise = pending;  // a variable the callbacks below can capture
  otv::cancelTask(promise);  // no callback: nothing happens

  std::vector<std::string> ran;
  auto returned = otv::cancelled(promise, [&](const Promise<int>& p) {
    ran.push_back("first");
    EXPECT_EQ(p.identity(), promise.identity());
  });
  EXPECT_EQ(returned.identity(), promise.identity()) << "the same promise comes back";
  otv::cancelled(promise, [&](const Promise<int>&) { ran.push_back("second"); });
  otv::cancelTask(promise);
  otv::cancelTask(promise);
  EXPECT_EQ(ran, std::vector<std::string>{"second"});

  otv::cancelled(promise, [&](const Promise<int>&) { ran.push_back("third"); });
  Promise<int> copy = promise;
  otv::cancelTask(copy);
  EXPECT_EQ(ran, (std::vector<std::string>{"second", "third"})) << "copies share one token";

  // Something else attached under the promise's key is replaced by a token.
  promise.setAssociatedObject(promise.identity(), std::string("not a token"));
  otv::cancelTask(promise);
  ASSERT_NE(promise.associatedObject(promise.identity()), nullptr);
  EXPECT_NE(
      std::any_cast<std::shared_ptr<otv::PromiseCancellationToken<int>>>(promise.associatedObject(promise.identity())),
      nullptr);
  resolver.fulfil(1);
}

}  // namespace otvtest
