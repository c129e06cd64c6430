/*
 * Checks a client that queues analytics events per collection and uploads them in batches, run
 * against a fake HTTP client and a manually driven run loop. Each test scripts replies for the
 * events URL, adds events, then advances the loop's clock so the batch wait and any retries come
 * due. It then inspects the recorded requests, the queue count and the captured log lines. The
 * fixture installs its loop as the RunLoop service before any client is built, and the last test
 * checks how the shared client follows the installed factory.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Analytics/KeenClient.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Testing/Analytics/RecordingAnalyticsClient.h"
#include "Testing/Net/FakeHttpClient.h"
#include "support/Json.h"

namespace otvtest {

using platform::analytics::AnalyticsClient;
using platform::analytics::Event;
using platform::analytics::KeenClient;
using platform::analytics::KeenConfiguration;
using platform::analytics::RecordingAnalyticsClient;
using platform::net::FakeHttpClient;
using platform::net::HttpMethod;
using platform::runtime::LogCapture;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;
using Reply = FakeHttpClient::Reply;

namespace {

// Matches the base URL followed by "/3.0/projects/", the project id and "/events", as the first
// test checks through eventsUrl().
const char* const kEventsUrl = "http://collector.test/base/3.0/projects/0123abcd/events";

class KeenClientTest : public testing::Test {
 protected:
  // Declared before the guard so the loop exists when the guard installs it as the RunLoop
  // service; the client's timers then fire only when a test advances this loop.
  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  // Field order as the tests use it: project id, write key (sent as Authorization), read key, base
  // URL.
  KeenConfiguration configuration{"0123abcd", "WRITEKEY", "READKEY", "http://collector.test/base"};

  // Reads configuration and http when called, so a test that swaps in a fresh fake or edits
  // baseUrl must do so before building the client.
  std::shared_ptr<KeenClient> makeClient(KeenClient::Options options = {}) {
    return std::make_shared<KeenClient>(configuration, http, options);
  }
  // Parses the JSON body of the index-th recorded request; at() throws on an index past the end,
  // so a missing request fails the test instead of reading garbage.
  platform::foundation::Json body(std::size_t index) const { return parseJson(http->requests().at(index).body->data); }
};

}  // namespace

TEST_F(KeenClientTest, BatchesQueuedEventsByCollectionIntoOnePostWithTheWriteKey) {
  http->script(kEventsUrl, Reply::status(200, "{}"));
  auto client = makeClient();
  EXPECT_EQ(client->eventsUrl(), kEventsUrl);
  // addEvent returns an empty result when it accepts an event and an error with a message when it
  // refuses one, so EXPECT_FALSE means queued.
  EXPECT_FALSE(client->addEvent({{"action", "Play"}, {"live", true}, {"n", 2.5}}, "VIDEO VIEW"));
  EXPECT_FALSE(client->addEvent({{"overlay", Event{{"enabled", false}}}}, "OVERLAY VIEW"));
  EXPECT_FALSE(client->addEvent({{"action", "Again"}}, "VIDEO VIEW"));
  // runPending runs only what is already due; the upload waits for clock time, so no request
  // exists yet.
  loop->runPending();
  EXPECT_TRUE(http->requests().empty()) << "waits for the batch to gather";

  loop->advance(2.0);
  ASSERT_EQ(http->requests().size(), 1u);
  const auto& request = http->requests()[0];
  EXPECT_EQ(request.method, HttpMethod::post);
  EXPECT_EQ(request.url, kEventsUrl);
  EXPECT_EQ(request.headers, (decltype(request.headers){{"Authorization", "WRITEKEY"}}));
  EXPECT_EQ(request.body->contentType, "application/json");
  // The body maps each collection name to an array of its events in the order added, and each
  // event gains a string keen.timestamp.
  const auto sent = body(0);
  ASSERT_EQ(sent["VIDEO VIEW"].size(), 2u);
  EXPECT_EQ(sent["VIDEO VIEW"][0]["action"], "Play");
  EXPECT_EQ(sent["VIDEO VIEW"][0]["live"], true) << "booleans stay booleans";
  EXPECT_EQ(sent["VIDEO VIEW"][0]["n"], 2.5);
  EXPECT_TRUE(sent["VIDEO VIEW"][0]["keen"]["timestamp"].is_string());
  EXPECT_EQ(sent["VIDEO VIEW"][1]["action"], "Again");
  EXPECT_EQ(sent["OVERLAY VIEW"][0]["overlay"]["enabled"], false);
  // The reply is handled on the loop, so the queue empties only once pending tasks have run.
  loop->runPending();
  EXPECT_EQ(client->queuedCount(), 0u);
}

TEST_F(KeenClientTest, RetriesWithGrowingDelayUntilTheServiceTakesTheBatch) {
  // The four replies answer successive requests in order, giving delays of 1, 2 and 4 s between
  // the tries.
  http->script(kEventsUrl, {Reply::status(500), Reply::noResponse(), Reply::status(429), Reply::status(200, "{}")});
  auto client = makeClient();
  client->addEvent({{"k", "first"}}, "C");
  loop->advance(2.0);  // upload 1: 500
  ASSERT_EQ(http->requests().size(), 1u);
  // Added while the failed batch waits, so the first retry (request 1) already carries it; body(0)
  // does not.
  client->addEvent({{"k", "second"}}, "C");
  loop->advance(0.99);
  EXPECT_EQ(http->requests().size(), 1u);
  loop->advance(0.01);  // retry after 1 s: no response
  EXPECT_EQ(http->requests().size(), 2u);
  loop->advance(1.99);
  EXPECT_EQ(http->requests().size(), 2u);
  loop->advance(0.01);  // retry after 2 s: 429
  loop->advance(4.0);   // retry after 4 s: 200
  ASSERT_EQ(http->requests().size(), 4u);
  EXPECT_EQ(body(1), body(3)) << "a retried batch is sent again as it was";
  EXPECT_EQ(body(3)["C"][1]["k"], "second") << "events added meanwhile join the retried batch";
  EXPECT_EQ(client->queuedCount(), 0u);
  loop->advance(600.0);
  EXPECT_EQ(http->requests().size(), 4u) << "nothing is sent twice after success";
}

// A batch leaves the queue when the service takes it, or refuses the events themselves (with one
// line); any other end (a redirect not followed, another 3xx or 4xx, a 5xx, no response) keeps it,
// and it goes again once the retry delay has passed, as it was.
TEST_F(KeenClientTest, OnlyARefusalOfTheEventsDropsABatchAnyOtherAnswerKeepsItForTheNextTry) {
  enum class Outcome { taken, dropped, kept };
  struct Case {
    Reply reply;
    Outcome outcome;
  };
  // One case per reply; only 2xx takes the batch and only 400, 413 and 422 drop it.
  const std::vector<Case> cases = {
      {Reply::status(200), Outcome::taken},   {Reply::status(201), Outcome::taken},
      {Reply::status(202), Outcome::taken},   {Reply::status(204), Outcome::taken},
      {Reply::status(400), Outcome::dropped}, {Reply::status(413), Outcome::dropped},
      {Reply::status(422), Outcome::dropped}, {Reply::status(300), Outcome::kept},
      {Reply::status(301), Outcome::kept},    {Reply::status(302), Outcome::kept},
      {Reply::status(303), Outcome::kept},    {Reply::status(304), Outcome::kept},
      {Reply::status(307), Outcome::kept},    {Reply::status(308), Outcome::kept},
      {Reply::status(401), Outcome::kept},    {Reply::status(403), Outcome::kept},
      {Reply::status(404), Outcome::kept},    {Reply::status(408), Outcome::kept},
      {Reply::status(429), Outcome::kept},    {Reply::status(500), Outcome::kept},
      {Reply::status(503), Outcome::kept},    {Reply::noResponse(), Outcome::kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.kind == Reply::Kind::noResponse ? std::string("no response")
                                                         : "status " + std::to_string(c.reply.statusCode));
    // A fresh fake per case keeps request indices starting at 0; the loop is shared, so its clock
    // keeps running across cases.
    http = std::make_shared<FakeHttpClient>();
    // The second reply answers the retry of a kept batch.
    http->script(kEventsUrl, {c.reply, Reply::status(200, "{}")});
    auto client = makeClient();
    // Created before addEvent, so it holds only this case's lines.
    LogCapture log;
    client->addEvent({{"k", "v"}}, "C");
    loop->advance(2.0);
    ASSERT_EQ(http->requests().size(), 1u);
    switch (c.outcome) {
      case Outcome::taken:
        EXPECT_EQ(client->queuedCount(), 0u);
        EXPECT_TRUE(log.lines().empty()) << "the service took the batch";
        break;
      case Outcome::dropped:
        EXPECT_EQ(client->queuedCount(), 0u);
        // The line names the number of dropped events and the status that refused them.
        EXPECT_EQ(log.lines(), std::vector<std::string>{"KeenClient: dropped 1 events: unacceptable status " +
                                                        std::to_string(c.reply.statusCode)});
        break;
      case Outcome::kept:
        EXPECT_EQ(client->queuedCount(), 1u) << "the batch was dropped";
        EXPECT_TRUE(log.lines().empty()) << testing::PrintToString(log.lines());
        // The first retry comes 1 s after the failure: 0.99 s is too early and 0.01 s more makes
        // it due.
        loop->advance(0.99);
        EXPECT_EQ(http->requests().size(), 1u) << "sent again before the retry delay";
        loop->advance(0.01);
        ASSERT_EQ(http->requests().size(), 2u) << "not sent again";
        EXPECT_EQ(body(1), body(0));
        EXPECT_EQ(client->queuedCount(), 0u) << "the next try delivered it";
        break;
    }
    // The long idle stretch proves no stray retry remains before the next case reuses the loop.
    loop->advance(600.0);
    EXPECT_EQ(http->requests().size(), c.outcome == Outcome::kept ? 2u : 1u) << "sent once too often";
  }
}

TEST_F(KeenClientTest, LargeQueueGoesOutInBoundedBatchesOneAfterAnother) {
  http->script(kEventsUrl, Reply::status(200, "{}"));
  KeenClient::Options options;
  // With at most 2 events per request, 5 queued events go out as {0,1}, {2,3}, {4}, each request
  // following the previous one within the same 2 s advance.
  options.maxBatchEvents = 2;
  auto client = makeClient(options);
  for (int i = 0; i < 5; ++i) client->addEvent({{"i", static_cast<double>(i)}}, "C");
  loop->advance(2.0);
  std::vector<std::vector<double>> batches;
  // Collects the "i" values of each request's "C" array so the split and order can be compared at
  // once.
  for (std::size_t r = 0; r < http->requests().size(); ++r) {
    batches.emplace_back();
    const auto sent = body(r);
    for (const auto& event : sent["C"]) batches.back().push_back(event["i"]);
  }
  EXPECT_EQ(batches, (std::vector<std::vector<double>>{{0, 1}, {2, 3}, {4}}));
}

TEST_F(KeenClientTest, RefusesInvalidEventsAndAFullQueueAndQueuesNothingForThem) {
  KeenClient::Options options;
  options.maxQueuedEvents = 2;
  auto client = makeClient(options);
  struct Case {
    Event event;
    std::string collection;
  };
  // Each entry breaks one rule: collection empty, starting with '$', 257 characters long or
  // holding a tab; property name with a dot, a leading '$' or empty, including a dotted name
  // nested inside an event.
  const std::vector<Case> refused = {
      {{{"k", "v"}}, ""},
      {{{"k", "v"}}, "$system"},
      {{{"k", "v"}}, std::string(257, 'c')},
      {{{"k", "v"}}, "tab\there"},
      {{{"a.b", "v"}}, "C"},
      {{{"$k", "v"}}, "C"},
      {{{"", "v"}}, "C"},
      {{{"outer", Event{{"in.ner", true}}}}, "C"},
  };
  for (const auto& c : refused) EXPECT_TRUE(client->addEvent(c.event, c.collection)) << c.collection;
  EXPECT_EQ(client->queuedCount(), 0u);
  EXPECT_FALSE(client->addEvent({{"k", "v"}}, "VIDEO VIEW"));
  // 256 characters is still accepted, so 257 is the first refused length.
  EXPECT_FALSE(client->addEvent({{"k", "v"}}, std::string(256, 'c')));
  // The queue already holds 2 events, its limit, so the third is refused with this message and the
  // count stays at 2.
  auto full = client->addEvent({{"k", "v"}}, "C");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->message, "the event queue is full");
  EXPECT_EQ(client->queuedCount(), 2u);
}

TEST_F(KeenClientTest, BaseUrlThatCannotBeFormedRefusesEveryEvent) {
  configuration.baseUrl = "not a url";
  // Made before the client because the complaint is logged while the client is built, not when an
  // event is added.
  LogCapture log;
  auto client = makeClient();
  EXPECT_TRUE(client->addEvent({{"k", "v"}}, "C"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].find("0123abcd"), std::string::npos) << "the project id is not printed";
  // Even after 10 s nothing is sent, since the refused event was never queued.
  loop->advance(10.0);
  EXPECT_TRUE(http->requests().empty());
}

// The base URL comes from a settings file: whatever it holds stays inside one escaped, bounded
// line, so it can neither forge a line of its own nor fill the console.
TEST_F(KeenClientTest, ABaseUrlThatCannotBeFormedIsLoggedEscapedAndCut) {
  struct Case {
    std::string baseUrl;
    std::string line;
  };
  const std::string prefix = "KeenClient: events are not recorded: invalid URL ";
  const std::vector<Case> cases = {
      {"https://a.test/\x1b[2J\r\nSettings: forged\x07",
       prefix + R"("https://a.test/\u{1B}[2J\r\nSettings: forged\u{7}": not a URL)"},
      {"ftp://a.test/\"quoted\"\\", prefix + R"("ftp://a.test/\"quoted\"\\": not a URL)"},
      {"https://a.test/" + std::string(3 << 20, 'x') + "\n",
       prefix + "\"https://a.test/" + std::string(1024 - 15, 'x') + "\"…[3145744 bytes]: not a URL"},
  };
  for (const auto& c : cases) {
    configuration.baseUrl = c.baseUrl;
    LogCapture log;
    auto client = makeClient();
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
  }
}

TEST(AnalyticsClientShared, SetupUsesTheInstalledFactoryOrTheKeenClient) {
  auto loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
  // Installs an empty factory slot, so setupShared falls back to a KeenClient aimed at the public
  // Keen API.
  platform::runtime::ScopedService defaultFactory{AnalyticsClient::service(), nullptr};
  EXPECT_EQ(AnalyticsClient::shared(), nullptr);
  auto keen = AnalyticsClient::setupShared({"p", "w", "r"});
  ASSERT_NE(dynamic_cast<KeenClient*>(keen.get()), nullptr);
  EXPECT_EQ(static_cast<KeenClient&>(*keen).eventsUrl(), "https://api.keen.io/3.0/projects/p/events");
  {
    platform::runtime::ScopedService recordingFactory{
        AnalyticsClient::service(),
        std::make_shared<AnalyticsClient::Factory>([](const KeenConfiguration& configuration) {
          return std::make_shared<RecordingAnalyticsClient>(configuration);
        })};
    // Installing another factory leaves no shared client until setupShared runs with it.
    EXPECT_EQ(AnalyticsClient::shared(), nullptr);
    auto recording = AnalyticsClient::setupShared({"p2", "w2", "r2"});
    EXPECT_EQ(AnalyticsClient::shared(), recording);
    EXPECT_EQ(static_cast<RecordingAnalyticsClient&>(*recording).configuration().readKey, "r2");
  }
  // The default factory is back, and the recording client went with its factory.
  EXPECT_EQ(AnalyticsClient::shared(), nullptr);
}

}  // namespace otvtest
