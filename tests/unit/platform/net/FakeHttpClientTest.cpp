#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Testing/Net/FakeHttpClient.h"
#include "Platform/Runtime/ManualRunLoop.h"

namespace otvtest {

using platform::net::FakeHttpClient;
using platform::net::HttpFailure;
using platform::net::HttpMethod;
using platform::net::HttpRequest;
using platform::net::HttpResult;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;

namespace {

using Reply = FakeHttpClient::Reply;

class FakeHttpClientTest : public testing::Test {
 protected:
  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
  FakeHttpClient client;

  // Sends a GET and collects every completion it gets.
  std::shared_ptr<std::vector<HttpResult>> get(const std::string& url, std::vector<int> accepted = {200}) {
    auto results = std::make_shared<std::vector<HttpResult>>();
    HttpRequest request;
    request.url = url;
    request.acceptedStatusCodes = std::move(accepted);
    tasks.push_back(client.send(request, [results](const HttpResult& result) { results->push_back(result); }));
    return results;
  }
  std::vector<std::shared_ptr<platform::net::HttpTask>> tasks;
};

}  // namespace

TEST_F(FakeHttpClientTest, DeliversScriptedRepliesLaterOnTheMainLoopAndValidatesTheStatus) {
  struct Case {
    Reply reply;
    std::vector<int> accepted;
    std::optional<int> status;
    HttpFailure failure;
  };
  const std::vector<Case> cases = {
      {Reply::status(200, "{}"), {200}, 200, HttpFailure::none},
      {Reply::status(201, "{}"), {200}, 201, HttpFailure::unacceptableStatus},
      {Reply::status(201, "{}"), {200, 201}, 201, HttpFailure::none},
      {Reply::status(404), {200}, 404, HttpFailure::unacceptableStatus},
      {Reply::status(500, "{\"error\":\"down\"}"), {200}, 500, HttpFailure::unacceptableStatus},
      {Reply::noResponse(), {200}, std::nullopt, HttpFailure::transport},
  };
  for (const auto& c : cases) {
    client.script("http://api.test/x", c.reply);
    auto results = get("http://api.test/x", c.accepted);
    EXPECT_TRUE(results->empty()) << "never inside send";
    loop->runPending();
    ASSERT_EQ(results->size(), 1u);
    const HttpResult& result = results->front();
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.response.has_value(), c.status.has_value());
    if (c.status) {
      EXPECT_EQ(result.response->statusCode, *c.status) << "the status stays readable on failure";
      EXPECT_EQ(result.body, result.succeeded() ? c.reply.body : "") << "a refused status comes without its body";
    }
  }
}

TEST_F(FakeHttpClientTest, UrlsThatCannotBeFormedAndUnscriptedUrlsGetNoResponse) {
  client.script("has space", Reply::status(200));
  const std::vector<std::pair<std::string, HttpFailure>> cases = {
      {"/channels/abc", HttpFailure::invalidUrl}, {"http://host/a b", HttpFailure::invalidUrl},
      {"has space", HttpFailure::invalidUrl},     {"ftp://host/x", HttpFailure::invalidUrl},
      {"http:///x", HttpFailure::invalidUrl},     {"http://unscripted.test/x", HttpFailure::transport},
  };
  for (const auto& [url, failure] : cases) {
    auto results = get(url);
    loop->runPending();
    ASSERT_EQ(results->size(), 1u) << url;
    EXPECT_EQ(results->front().failure, failure) << url;
    EXPECT_FALSE(results->front().response) << url;
  }
}

TEST_F(FakeHttpClientTest, RepliesAnswerInTurnAndTheLastOneRepeats) {
  client.script("http://api.test/r", {Reply::status(500), Reply::status(200, "ok")});
  std::vector<int> statuses;
  for (int i = 0; i < 3; ++i) {
    auto results = get("http://api.test/r");
    loop->runPending();
    statuses.push_back(results->front().response->statusCode);
  }
  EXPECT_EQ(statuses, (std::vector<int>{500, 200, 200}));
}

TEST_F(FakeHttpClientTest, HeldRequestStaysOpenUntilCompletedOrCancelled) {
  client.script("http://api.test/held", Reply::hold());
  auto first = get("http://api.test/held");
  auto second = get("http://api.test/held");
  loop->runPending();
  EXPECT_TRUE(first->empty());
  EXPECT_EQ(client.heldUrls(), (std::vector<std::string>{"http://api.test/held", "http://api.test/held"}));

  tasks[1]->cancel();
  loop->runPending();
  ASSERT_EQ(second->size(), 1u);
  EXPECT_EQ(second->front().failure, HttpFailure::cancelled);
  EXPECT_FALSE(second->front().response);

  EXPECT_TRUE(client.completeHeld("http://api.test/held", Reply::status(200, "[]")));
  loop->runPending();
  ASSERT_EQ(first->size(), 1u);
  EXPECT_TRUE(first->front().succeeded());
  EXPECT_EQ(first->front().body, "[]");
  EXPECT_FALSE(client.completeHeld("http://api.test/held", Reply::status(200)));
  EXPECT_TRUE(client.heldUrls().empty());
}

TEST_F(FakeHttpClientTest, BodiesPastTheRequestsLimitFailWithTheirStatusKept) {
  struct Case {
    std::size_t limit;
    Reply reply;
    HttpFailure failure;
  };
  const std::vector<Case> cases = {
      {8, Reply::status(200, "12345678"), HttpFailure::none},
      {8, Reply::status(200, "123456789"), HttpFailure::bodyTooLarge},
      {8, Reply::status(404, "123456789"), HttpFailure::unacceptableStatus},
      {HttpRequest::kDefaultMaxBodyBytes, Reply::status(200, std::string(HttpRequest::kDefaultMaxBodyBytes + 1, ' ')),
       HttpFailure::bodyTooLarge},
  };
  for (const auto& c : cases) {
    client.script("http://api.test/big", c.reply);
    std::optional<HttpResult> result;
    HttpRequest request;
    request.url = "http://api.test/big";
    request.maxBodyBytes = c.limit;
    client.send(request, [&](const HttpResult& r) { result = r; });
    loop->runPending();
    ASSERT_TRUE(result) << c.reply.body.size();
    EXPECT_EQ(result->failure, c.failure) << c.reply.body.size();
    ASSERT_TRUE(result->response);
    EXPECT_EQ(result->response->statusCode, c.reply.statusCode);
    EXPECT_EQ(result->body, c.failure == HttpFailure::none ? c.reply.body : "");
  }
}

// A server that never finishes its answer (a trickle) cannot hold a request past its deadline.
TEST_F(FakeHttpClientTest, HeldRequestFailsWithoutResponseAtItsDeadline) {
  client.script("http://api.test/slow", Reply::hold());
  auto byDefault = get("http://api.test/slow");
  HttpRequest quick;
  quick.url = "http://api.test/slow";
  quick.deadlineSeconds = 5;
  std::optional<HttpResult> quickResult;
  client.send(quick, [&](const HttpResult& r) { quickResult = r; });

  loop->advance(5);
  ASSERT_TRUE(quickResult);
  EXPECT_EQ(quickResult->failure, HttpFailure::transport);
  EXPECT_FALSE(quickResult->response);
  loop->advance(HttpRequest::kDefaultDeadlineSeconds - 5 - 0.5);
  EXPECT_TRUE(byDefault->empty());
  EXPECT_EQ(client.heldUrls(), std::vector<std::string>{"http://api.test/slow"});
  loop->advance(0.5);
  ASSERT_EQ(byDefault->size(), 1u);
  EXPECT_EQ(byDefault->front().failure, HttpFailure::transport);
  EXPECT_TRUE(client.heldUrls().empty());
  EXPECT_FALSE(client.completeHeld("http://api.test/slow", Reply::status(200)));
  loop->advance(60);
  EXPECT_EQ(byDefault->size(), 1u) << "the completion runs once";
}

TEST_F(FakeHttpClientTest, CancelBeforeDeliveryHidesTheResponseAndCancelAfterChangesNothing) {
  client.script("http://api.test/c", Reply::status(200, "{}"));
  auto early = get("http://api.test/c");
  tasks.back()->cancel();
  loop->runPending();
  ASSERT_EQ(early->size(), 1u);
  EXPECT_EQ(early->front().failure, HttpFailure::cancelled);
  EXPECT_FALSE(early->front().response);

  auto late = get("http://api.test/c");
  loop->runPending();
  tasks.back()->cancel();
  tasks.back()->cancel();
  loop->runPending();
  ASSERT_EQ(late->size(), 1u);
  EXPECT_TRUE(late->front().succeeded());
  EXPECT_TRUE(tasks.back()->isFinished());
}

TEST_F(FakeHttpClientTest, RecordsEveryRequestAsSent) {
  HttpRequest post;
  post.method = HttpMethod::post;
  post.url = "http://api.test/p";
  post.headers = {{"Authorization", "key"}};
  post.body = platform::net::HttpBody{"application/json", "{\"a\":1}"};
  client.send(post, nullptr);
  get("http://api.test/g");
  loop->runPending();
  ASSERT_EQ(client.requests().size(), 2u);
  EXPECT_EQ(client.requests()[0].method, HttpMethod::post);
  EXPECT_EQ(client.requests()[0].headers, post.headers);
  EXPECT_EQ(client.requests()[0].body->data, "{\"a\":1}");
  EXPECT_EQ(client.requests()[1].url, "http://api.test/g");
  EXPECT_FALSE(client.requests()[1].body);
}

}  // namespace otvtest
