#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Analytics/KeenClient.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Net/SoupHttpClient.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "support/LoopbackPeer.h"
#include "support/SendAndWait.h"
#include "support/Json.h"

namespace otvtest {

using platform::analytics::Event;
using platform::analytics::KeenClient;
using platform::analytics::KeenConfiguration;
using platform::net::HttpMethod;
using platform::net::HttpRequest;
using platform::net::HttpResult;
using platform::net::SoupHttpClient;
using platform::runtime::LogCapture;
using platform::runtime::RunLoop;

namespace {

class KeenClientCollectorTest : public testing::Test {
 protected:
  // Plain requests to a collector's own control routes.
  platform::foundation::Json call(HttpMethod method, const std::string& path, const otvtest::LoopbackPeer* peer = nullptr,
                      std::optional<std::string> body = std::nullopt) {
    HttpRequest request;
    request.method = method;
    request.url = (peer ? *peer : collector).baseUrl() + path;
    if (body) request.body = platform::net::HttpBody{"text/plain", *body};
    const HttpResult result = otvtest::sendAndWait(*http, request);
    return result.succeeded() ? parseJson(result.body) : platform::foundation::Json();
  }
  platform::foundation::Json received(const otvtest::LoopbackPeer* peer = nullptr) {
    return call(HttpMethod::get, "/__received", peer);
  }
  // The next upload to the collector is answered with `status` and a Location of `base` and its path.
  void redirectNextUpload(int status, const std::string& base) {
    call(HttpMethod::post, "/__redirect/" + std::to_string(status) + "/1", nullptr, base);
  }
  bool waitForUploads(std::size_t count) {
    return RunLoop::main().runUntil([&] { return received().size() >= count; }, 20.0);
  }

  otvtest::LoopbackPeer collector{"collector/collector.py"};
  std::shared_ptr<SoupHttpClient> http = std::make_shared<SoupHttpClient>();
  std::shared_ptr<KeenClient> client = std::make_shared<KeenClient>(
      KeenConfiguration{"0123456789abcdef01234567", "WRITE-KEY-0001", "READ-KEY-0001", collector.baseUrl()}, http,
      KeenClient::Options{.batchDelaySeconds = 0.05, .initialRetrySeconds = 0.1});
};

}  // namespace

TEST_F(KeenClientCollectorTest, UploadsOneBatchByCollectionWithTheWriteKey) {
  ASSERT_FALSE(client->addEvent({{"action", "Play Channel Live"}, {"stream", Event{{"live", true}}}}, "VIDEO VIEW"));
  ASSERT_FALSE(client->addEvent({{"action", "Play Stream"}, {"name", "OVERLAY VIEW"}}, "OVERLAY VIEW"));
  ASSERT_FALSE(client->addEvent({{"action", "Play Stream"}}, "VIDEO VIEW"));
  ASSERT_TRUE(waitForUploads(1));
  RunLoop::main().runUntil([&] { return client->queuedCount() == 0; }, 5.0);

  const auto uploads = received();
  ASSERT_EQ(uploads.size(), 1u) << "three events, one batch";
  const auto& upload = uploads[0];
  EXPECT_EQ(upload["path"], "/3.0/projects/0123456789abcdef01234567/events");
  EXPECT_EQ(upload["authorization"], "WRITE-KEY-0001");
  EXPECT_EQ(upload["contentType"], "application/json");
  ASSERT_EQ(upload["body"]["VIDEO VIEW"].size(), 2u);
  EXPECT_EQ(upload["body"]["VIDEO VIEW"][0]["stream"]["live"], true);
  EXPECT_EQ(upload["body"]["VIDEO VIEW"][1]["action"], "Play Stream");
  EXPECT_EQ(upload["body"]["OVERLAY VIEW"][0]["name"], "OVERLAY VIEW");
  EXPECT_TRUE(upload["body"]["OVERLAY VIEW"][0]["keen"]["timestamp"].is_string());
  EXPECT_EQ(client->queuedCount(), 0u);
}

TEST_F(KeenClientCollectorTest, BatchAnsweredWith500IsSentAgainUntilTaken) {
  call(HttpMethod::post, "/__fail/2");
  ASSERT_FALSE(client->addEvent({{"action", "CLICK"}, {"target", "http://example.com/x"}}, "OVERLAY CLICKED"));
  ASSERT_TRUE(waitForUploads(3));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return client->queuedCount() == 0; }, 5.0));

  const auto uploads = received();
  ASSERT_EQ(uploads.size(), 3u);
  EXPECT_EQ(uploads[0]["status"], 500);
  EXPECT_EQ(uploads[1]["status"], 500);
  EXPECT_EQ(uploads[2]["status"], 200);
  EXPECT_EQ(uploads[0]["body"], uploads[2]["body"]) << "the same batch, timestamp included";
  EXPECT_EQ(uploads[2]["body"]["OVERLAY CLICKED"][0]["target"], "http://example.com/x");
}

// A 307 or 308 answer to an upload is followed as browsers and curl follow it: the same POST with
// the same batch, to the same origin with the write key, to another without it. The batch is
// delivered once and nothing is dropped.
TEST_F(KeenClientCollectorTest, FollowsA307Or308WithTheBatchAndTheWriteKeyOnlyWithinItsOrigin) {
  otvtest::LoopbackPeer other{"collector/collector.py"};
  struct Case {
    int status;
    bool sameOrigin;
  };
  const std::vector<Case> cases = {{307, true}, {308, true}, {307, false}, {308, false}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::to_string(c.status) + (c.sameOrigin ? " to the same origin" : " to another origin"));
    const otvtest::LoopbackPeer* target = c.sameOrigin ? &collector : &other;
    redirectNextUpload(c.status, target->baseUrl());
    const std::size_t before = received().size();
    const std::size_t targetBefore = received(target).size();
    LogCapture log;
    ASSERT_FALSE(client->addEvent({{"case", static_cast<double>(i)}}, "VIDEO VIEW"));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return client->queuedCount() == 0; }, 20.0));

    const auto uploads = received();
    const auto arrived = received(target);
    // Within the origin the collector hears both hops.
    ASSERT_EQ(arrived.size(), targetBefore + (c.sameOrigin ? 2 : 1))
        << "the redirect was not followed, or the batch went twice";
    ASSERT_EQ(uploads.size(), before + (c.sameOrigin ? 2 : 1));
    const auto& first = uploads[before];
    const auto& followed = arrived.back();
    EXPECT_EQ(first["status"], c.status);
    EXPECT_EQ(first["authorization"], "WRITE-KEY-0001");
    EXPECT_EQ(followed["status"], 200);
    EXPECT_EQ(followed["method"], "POST");
    EXPECT_EQ(followed["path"], first["path"]);
    EXPECT_EQ(followed["contentType"], "application/json");
    EXPECT_EQ(followed["body"], first["body"]) << "the same batch, timestamp included";
    EXPECT_EQ(followed["body"]["VIDEO VIEW"][0]["case"], static_cast<double>(i));
    if (c.sameOrigin) {
      EXPECT_EQ(followed["authorization"], "WRITE-KEY-0001");
    } else {
      EXPECT_TRUE(followed["authorization"].is_null()) << "the write key went to another origin";
    }
    EXPECT_TRUE(log.lines().empty()) << testing::PrintToString(log.lines());
  }
}

// An answer the client cannot act on keeps the batch for the next try, which delivers it: a 307
// to an ftp: address (refused, with a line that says so), and a 302, after which the POST goes
// on as a GET that the events route does not take.
TEST_F(KeenClientCollectorTest, ARedirectItCannotActOnKeepsTheBatchForTheNextTry) {
  struct Case {
    int status;
    std::string base;
    std::string line;
  };
  const std::string eventsPath = "/3.0/projects/0123456789abcdef01234567/events";
  const std::vector<Case> cases = {
      {307, "ftp://127.0.0.1:21",
       "HTTP: POST " + collector.baseUrl() + eventsPath + " failed: redirect to ftp: refused (" +
           collector.baseUrl() + eventsPath + ")"},
      {302, collector.baseUrl(), "HTTP: POST " + collector.baseUrl() + eventsPath + " failed: HTTP status 404"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " to " + c.base);
    redirectNextUpload(c.status, c.base);
    const std::size_t before = received().size();
    LogCapture log;
    ASSERT_FALSE(client->addEvent({{"action", "CLICK"}}, "OVERLAY CLICKED"));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return client->queuedCount() == 0; }, 20.0)) << "the batch is lost";
    const auto uploads = received();
    ASSERT_EQ(uploads.size(), before + 2);
    EXPECT_EQ(uploads[before]["status"], c.status);
    EXPECT_EQ(uploads[before + 1]["status"], 200);
    EXPECT_EQ(uploads[before + 1]["body"], uploads[before]["body"]);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
  }
}

}  // namespace otvtest
