#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Platform/Analytics/KeenClient.h"
#include "Platform/Net/SoupHttpClient.h"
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
using platform::runtime::RunLoop;

namespace {

class KeenClientCollectorTest : public testing::Test {
 protected:
  // Plain requests to the collector's own control routes.
  nlohmann::json call(HttpMethod method, const std::string& path) {
    HttpRequest request;
    request.method = method;
    request.url = collector.baseUrl() + path;
    const HttpResult result = otvtest::sendAndWait(*http, request);
    return result.succeeded() ? parseJson(result.body) : nlohmann::json();
  }
  nlohmann::json received() { return call(HttpMethod::get, "/__received"); }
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

}  // namespace otvtest
