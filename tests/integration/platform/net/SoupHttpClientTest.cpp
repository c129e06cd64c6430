#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/PercentEncoding.h"
#include "Platform/Net/RecordDecoding.h"
#include "Platform/Net/SoupHttpClient.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "support/Json.h"
#include "support/LoopbackPeer.h"
#include "support/SelfSignedCertificate.h"
#include "support/SendAndWait.h"

namespace otvtest {

using platform::foundation::JsonObject;
using platform::net::HttpFailure;
using platform::net::HttpMethod;
using platform::net::HttpRequest;
using platform::net::HttpResult;
using platform::net::SoupHttpClient;
using platform::runtime::RunLoop;

namespace {

struct Named {
  explicit Named(const JsonObject& json) { json.read("name", name); }
  std::optional<std::string> name;
};

class SoupHttpClientTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { peer = std::make_unique<otvtest::LoopbackPeer>("rest/server.py"); }
  static void TearDownTestSuite() { peer.reset(); }

  HttpResult run(HttpRequest request) { return otvtest::sendAndWait(client, std::move(request)); }
  HttpResult get(const std::string& path) {
    HttpRequest request;
    request.url = peer->baseUrl() + path;
    return run(request);
  }
  // The peer's record of the last request it served.
  platform::foundation::Json lastRequestSeen() { return parseJson(get("/__requests").body).back(); }

  static std::unique_ptr<otvtest::LoopbackPeer> peer;
  SoupHttpClient client;
};
std::unique_ptr<otvtest::LoopbackPeer> SoupHttpClientTest::peer;

}  // namespace

TEST_F(SoupHttpClientTest, ValidatesTheStatusAndKeepsTheResponseOnFailure) {
  struct Case {
    std::string path;
    int status;
    HttpFailure failure;
  };
  const std::vector<Case> cases = {
      {"/channels/c1", 200, HttpFailure::none},
      {"/channels/status-404", 404, HttpFailure::unacceptableStatus},
      {"/channels/status-500", 500, HttpFailure::unacceptableStatus},
      {"/channels/status-201", 201, HttpFailure::unacceptableStatus},
      {"/no/such/route", 404, HttpFailure::unacceptableStatus},
  };
  for (const auto& c : cases) {
    const HttpResult result = get(c.path);
    EXPECT_EQ(result.failure, c.failure) << c.path;
    ASSERT_TRUE(result.response) << c.path;
    EXPECT_EQ(result.response->statusCode, c.status) << c.path;
  }
  EXPECT_EQ(platform::net::decodeRecord<Named>(get("/channels/c1"))->name, "Loopback Channel");
  EXPECT_FALSE(platform::net::decodeRecord<Named>(get("/channels/body-notjson")));
}

// A body is not read past the request's limit, whether its length is announced, unknown
// (chunked) or hidden by compression, and the body of a refused status is not read at all: the
// server gets only a little of its 100 MiB out, and the session goes on serving.
TEST_F(SoupHttpClientTest, HugeBodiesStopAtTheLimitAndRefusedOnesAreNotRead) {
  struct Case {
    std::string id;
    int status;
    HttpFailure failure;
  };
  const std::vector<Case> cases = {
      {"huge-100", 200, HttpFailure::bodyTooLarge},
      {"streamed-100", 200, HttpFailure::bodyTooLarge},
      {"gzipped-100", 200, HttpFailure::bodyTooLarge},
      {"huge-100-500", 500, HttpFailure::unacceptableStatus},
      {"huge-100-404", 404, HttpFailure::unacceptableStatus},
  };
  for (const auto& c : cases) {
    const HttpResult result = get("/channels/" + c.id);
    EXPECT_EQ(result.failure, c.failure) << c.id;
    ASSERT_TRUE(result.response) << c.id;
    EXPECT_EQ(result.response->statusCode, c.status) << c.id;
    EXPECT_TRUE(result.body.empty()) << c.id;
  }
  EXPECT_TRUE(get("/channels/c1").succeeded());

  // What the server got out before the client stopped reading (compressed bodies are small).
  platform::foundation::Json sent;
  RunLoop::main().runUntil([&] {
    sent = parseJson(get("/__sent").body);
    return sent.size() >= cases.size();
  }, 10.0);
  for (const auto& c : cases) {
    if (c.id.rfind("gzipped", 0) == 0) continue;
    ASSERT_TRUE(sent.contains("/channels/" + c.id)) << c.id;
    EXPECT_LT(sent["/channels/" + c.id].get<std::int64_t>(), 32 * 1024 * 1024) << c.id;
  }
}

TEST_F(SoupHttpClientTest, BodiesUpToTheLimitAreReadWhole) {
  for (const std::string id : {"huge-1", "streamed-1", "gzipped-1"}) {
    const HttpResult result = get("/channels/" + id);
    EXPECT_TRUE(result.succeeded()) << id << ": " << result.failureDescription;
    EXPECT_EQ(result.body.size(), HttpRequest::kDefaultMaxBodyBytes) << id;
  }
}

// libsoup's own time-out counts only time without progress; a byte every 100 ms would hold the
// request for 100 s. The deadline ends it.
TEST_F(SoupHttpClientTest, AnAnswerTricklingInEndsAtTheRequestsDeadline) {
  HttpRequest request;
  request.url = peer->baseUrl() + "/channels/trickle-100";
  request.deadlineSeconds = 1;
  const HttpResult result = run(request);
  EXPECT_EQ(result.failure, HttpFailure::transport);
  EXPECT_FALSE(result.response);
  EXPECT_TRUE(result.body.empty());
  EXPECT_TRUE(get("/channels/c1").succeeded());
}

TEST_F(SoupHttpClientTest, PostWithoutBodySendsNoContentTypeAndPostWithBodySendsIt) {
  HttpRequest bare;
  bare.method = HttpMethod::post;
  bare.url = peer->baseUrl() + "/polls/poll1/choices/ch1";
  EXPECT_TRUE(run(bare).succeeded());
  auto seen = lastRequestSeen();
  EXPECT_EQ(seen["method"], "POST");
  EXPECT_FALSE(seen["headers"].contains("Content-Type"));
  EXPECT_EQ(seen["body"], "");

  HttpRequest full = bare;
  full.headers = {{"Authorization", "secret-key"}};
  full.body = platform::net::HttpBody{"application/json", "{\"a\":1}"};
  run(full);
  seen = lastRequestSeen();
  EXPECT_EQ(seen["headers"]["Content-Type"], "application/json");
  EXPECT_EQ(seen["headers"]["Authorization"], "secret-key");
  EXPECT_EQ(seen["body"], "{\"a\":1}");
}

// A POST, with or without a body, goes out on the kept-alive connection as a GET does instead
// of opening a new one each time.
TEST_F(SoupHttpClientTest, PostsShareTheKeptAliveConnectionWithGets) {
  HttpRequest vote;
  vote.method = HttpMethod::post;
  vote.url = peer->baseUrl() + "/polls/poll1/choices/ch1";
  HttpRequest upload = vote;
  upload.body = platform::net::HttpBody{"application/json", "{\"a\":1}"};
  ASSERT_TRUE(get("/channels/c1").succeeded());
  ASSERT_TRUE(run(vote).succeeded());
  ASSERT_TRUE(run(upload).succeeded());
  ASSERT_TRUE(run(vote).succeeded());
  ASSERT_TRUE(get("/channels/c1").succeeded());
  const auto seen = parseJson(get("/__requests").body);
  ASSERT_GE(seen.size(), 5u);
  const auto lastFive = std::vector<platform::foundation::Json>(seen.end() - 5, seen.end());
  for (const auto& request : lastFive) {
    EXPECT_EQ(request["clientPort"], lastFive.front()["clientPort"]) << request["method"] << " " << request["path"];
  }
}

// A POST that reaches the server on the kept-alive connection and gets no answer fails: it is
// never sent a second time (a vote must not count twice).
TEST_F(SoupHttpClientTest, PostLeftUnansweredOnAReusedConnectionIsNotSentAgain) {
  ASSERT_TRUE(get("/channels/c1").succeeded());
  HttpRequest vote;
  vote.method = HttpMethod::post;
  vote.url = peer->baseUrl() + "/polls/drop/choices/ch1";
  const HttpResult result = run(vote);
  EXPECT_FALSE(result.response);
  const auto seen = parseJson(get("/__requests").body);
  const auto sent = std::count_if(seen.begin(), seen.end(), [](const platform::foundation::Json& request) {
    return request["path"] == "/polls/drop/choices/ch1";
  });
  EXPECT_EQ(sent, 1);
}

TEST_F(SoupHttpClientTest, CancelledRequestEndsWithoutResponseAndDroppedHandleStillCompletes) {
  std::optional<HttpResult> cancelled;
  std::optional<HttpResult> dropped;
  HttpRequest slow;
  slow.url = peer->baseUrl() + "/channels/slow-300";
  auto task = client.send(slow, [&](const HttpResult& result) { cancelled = result; });
  client.send(slow, [&](const HttpResult& result) { dropped = result; });  // handle dropped at once
  task->cancel();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return cancelled && dropped; }, 10.0));
  EXPECT_EQ(cancelled->failure, HttpFailure::cancelled);
  EXPECT_FALSE(cancelled->response);
  EXPECT_TRUE(dropped->succeeded());
  task->cancel();
  EXPECT_TRUE(task->isFinished());
}

TEST_F(SoupHttpClientTest, NoConnectionAndUnformableUrlsFailWithoutResponse) {
  // A port that was free a moment ago: nothing listens there.
  const int closedPort = [] {
    otvtest::LoopbackPeer gone("rest/server.py");
    return gone.port();
  }();
  struct Case {
    std::string url;
    HttpFailure failure;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/channels/c1", HttpFailure::transport},
      {"/channels/c1", HttpFailure::invalidUrl},
      {peer->baseUrl() + "/channels/a b", HttpFailure::invalidUrl},
      {"file:///etc/passwd", HttpFailure::invalidUrl},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.url = c.url;
    const HttpResult result = run(request);
    EXPECT_EQ(result.failure, c.failure) << c.url;
    EXPECT_FALSE(result.response) << c.url;
  }
}

// TLS goes through glib-networking and the system's CA store: a server whose certificate no
// known authority signed gets no request, and the failure says why.
TEST(SoupHttpClientTls, RefusesAServerCertificateNoAuthoritySigned) {
  const otvtest::SelfSignedCertificate certificate;
  ASSERT_TRUE(certificate.made()) << "openssl could not make a certificate";
  otvtest::LoopbackPeer tlsPeer("rest/server.py", {"--tls", certificate.certificate(), certificate.key()});
  SoupHttpClient client;
  HttpRequest request;
  request.url = tlsPeer.baseUrl("https") + "/channels/c1";
  const HttpResult result = otvtest::sendAndWait(client, request);
  EXPECT_EQ(result.failure, HttpFailure::transport);
  EXPECT_FALSE(result.response);
  std::string why = result.failureDescription;
  std::transform(why.begin(), why.end(), why.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_NE(why.find("certificate"), std::string::npos) << result.failureDescription;
}

// Every hop of a request is checked: a redirect from https to plain http fails the request as an
// address that cannot be used does (no response), with one console line, and the http server
// never hears of it; redirects within https, and from http to https, are followed.
TEST(SoupHttpClientTls, RefusesEveryRedirectFromHttpsToPlainHttp) {
  const otvtest::SelfSignedCertificate certificate;
  ASSERT_TRUE(certificate.made()) << "openssl could not make a certificate";
  otvtest::LoopbackPeer tlsPeer("rest/server.py", {"--tls", certificate.certificate(), certificate.key()});
  otvtest::LoopbackPeer plainPeer("rest/server.py");
  SoupHttpClient::Options options;
  options.trustedAuthoritiesFile = certificate.certificate();
  SoupHttpClient client(options);
  auto redirect = [](const otvtest::LoopbackPeer& from, const std::string& scheme, int status,
                     const std::string& target) {
    return from.baseUrl(scheme) + "/channels/redirect-" + std::to_string(status) + "-" +
           platform::foundation::percentEncodePathSegment(target);
  };
  auto get = [&](const std::string& url) {
    HttpRequest request;
    request.url = url;
    return otvtest::sendAndWait(client, request);
  };

  EXPECT_TRUE(get(redirect(tlsPeer, "https", 302, tlsPeer.baseUrl("https") + "/channels/c1")).succeeded());
  EXPECT_TRUE(get(redirect(plainPeer, "http", 301, tlsPeer.baseUrl("https") + "/channels/c1")).succeeded());

  for (int status : {301, 302, 303, 307, 308}) {
    const std::string from = redirect(tlsPeer, "https", status, plainPeer.baseUrl() + "/channels/c1?key=secret");
    platform::runtime::LogCapture log;
    const HttpResult result = get(from);
    EXPECT_EQ(result.failure, HttpFailure::invalidUrl) << status;
    EXPECT_FALSE(result.response) << status;
    ASSERT_EQ(log.lines().size(), 1u) << status << ": " << testing::PrintToString(log.lines());
    const std::string shownFrom =
        tlsPeer.baseUrl("https") + "/channels/redirect-" + std::to_string(status) + "-" +
        platform::foundation::percentEncodePathSegment(plainPeer.baseUrl() + "/channels/c1?key=secret");
    EXPECT_EQ(log.lines()[0], "HTTP: GET " + shownFrom + " failed: redirect from https to plain http refused (" +
                                  shownFrom + " -> " + plainPeer.baseUrl() + "/channels/c1)");
  }
  // A POST is sent on after a 303 as a GET, after a 307 or 308 as it is: none reaches http.
  for (int status : {303, 307, 308}) {
    HttpRequest post;
    post.method = HttpMethod::post;
    post.url = redirect(tlsPeer, "https", status, plainPeer.baseUrl() + "/channels/c1");
    const HttpResult result = otvtest::sendAndWait(client, post);
    EXPECT_FALSE(result.succeeded()) << status;
  }
  EXPECT_EQ(parseJson(get(plainPeer.baseUrl() + "/__requests").body).size(), 1u)
      << "only the one plain request that redirected to https reached the http server";
}

}  // namespace otvtest

namespace otvtest {

namespace {

// The value of the header `name` (any letter case) in a request the rest peer recorded.
std::optional<std::string> recordedHeader(const platform::foundation::Json& request, const std::string& name) {
  for (const auto& [key, value] : request["headers"].items()) {
    if (std::equal(key.begin(), key.end(), name.begin(), name.end(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(b); })) {
      return value.get<std::string>();
    }
  }
  return std::nullopt;
}

}  // namespace

// A redirect to another origin (here another port of 127.0.0.1) gets none of the request's
// credentials: neither Authorization nor Cookie nor a header the caller marked, for a GET, for a
// POST sent on as a GET and for a POST sent on as it is (307, 308); a redirect within the origin
// keeps them. A POST sent on as a GET leaves its body and Content-Type behind; after a 307 or
// 308 it keeps both, as browsers and curl do.
TEST(SoupHttpClientRedirects, CredentialsStayWithTheirOriginAndA307Or308KeepsTheMethodAndBody) {
  otvtest::LoopbackPeer first("rest/server.py");
  otvtest::LoopbackPeer second("rest/server.py");
  SoupHttpClient client;
  struct Case {
    HttpMethod method;
    int status;
    bool sameOrigin;
  };
  const std::vector<Case> cases = {
      {HttpMethod::get, 302, false},  {HttpMethod::get, 303, false},  {HttpMethod::get, 307, false},
      {HttpMethod::post, 302, false}, {HttpMethod::post, 303, false}, {HttpMethod::get, 302, true},
      {HttpMethod::post, 303, true},  {HttpMethod::post, 307, true},  {HttpMethod::post, 308, true},
      {HttpMethod::post, 307, false}, {HttpMethod::post, 308, false},
  };
  const std::string body = "{\"vote\":1}";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string method(platform::foundation::rawValue(c.method));
    SCOPED_TRACE(method + " " + std::to_string(c.status) + (c.sameOrigin ? " to the same origin" : " to another"));
    const bool keepsMethod = c.method == HttpMethod::get || c.status == 307 || c.status == 308;
    const otvtest::LoopbackPeer& target = c.sameOrigin ? first : second;
    const std::string next = target.baseUrl() + (keepsMethod && c.method == HttpMethod::post ? "/polls/p1/choices/a" : "/channels/c1") +
                             "?case=" + std::to_string(i);
    const std::string hop =
        "redirect-" + std::to_string(c.status) + "-" + platform::foundation::percentEncodePathSegment(next);
    HttpRequest request;
    request.method = c.method;
    request.url =
        first.baseUrl() + (c.method == HttpMethod::post ? "/polls/" + hop + "/choices/a" : "/channels/" + hop);
    request.headers = {{"Authorization", "secret-write-key"},
                       {"Cookie", "session=secret"},
                       {"X-Api-Key", "secret-api-key"},
                       {"X-Trace", "trace-1"}};
    request.credentialHeaders = {"x-api-key"};
    if (c.method == HttpMethod::post) request.body = platform::net::HttpBody{"application/json", body};
    EXPECT_TRUE(otvtest::sendAndWait(client, request).succeeded());

    HttpRequest record;
    record.url = target.baseUrl() + "/__requests";
    platform::foundation::Json arrived;
    for (const auto& seen : parseJson(otvtest::sendAndWait(client, record).body)) {
      if (seen["path"].get<std::string>().ends_with("case=" + std::to_string(i))) arrived = seen;
    }
    ASSERT_TRUE(arrived.is_object()) << "the redirect was not followed";
    EXPECT_EQ(recordedHeader(arrived, "X-Trace"), "trace-1");
    for (const std::string name : {"Authorization", "Cookie", "X-Api-Key"}) {
      EXPECT_EQ(recordedHeader(arrived, name).has_value(), c.sameOrigin) << name;
    }
    if (keepsMethod && c.method == HttpMethod::post) {
      EXPECT_EQ(arrived["method"], "POST");
      EXPECT_EQ(recordedHeader(arrived, "Content-Type"), "application/json");
      EXPECT_EQ(arrived["body"], body);
    } else {
      EXPECT_EQ(arrived["method"], "GET");
      EXPECT_EQ(recordedHeader(arrived, "Content-Type"), std::nullopt);
      EXPECT_EQ(arrived["body"], "");
    }
  }
}

// A redirect to another scheme than http or https (a file, data, an ftp server) is not followed:
// the request fails as a refused hop does, with no response, and its one console line says which
// scheme was refused.
TEST(SoupHttpClientRedirects, ARedirectToAnotherSchemeIsRefusedAndSaysWhich) {
  otvtest::LoopbackPeer peer("rest/server.py");
  SoupHttpClient client;
  struct Case {
    int status;
    std::string location;
    std::string scheme;
  };
  const std::vector<Case> cases = {
      {302, "file:///etc/passwd", "file:"},
      {301, "data:application/json,%7B%22_id%22%3A%22c1%22%7D", "data:"},
      {307, "ftp://127.0.0.1/channels/c1", "ftp:"},
      {308, "FILE:///etc/passwd", "file:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " to " + c.location);
    const std::string url = peer.baseUrl() + "/channels/redirect-" + std::to_string(c.status) + "-" +
                            platform::foundation::percentEncodePathSegment(c.location);
    HttpRequest request;
    request.url = url;
    platform::runtime::LogCapture log;
    const HttpResult result = otvtest::sendAndWait(client, request);
    EXPECT_EQ(result.failure, HttpFailure::invalidUrl);
    EXPECT_FALSE(result.response);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"HTTP: GET " + url + " failed: redirect to " + c.scheme +
                                                    " refused (" + url + ")"});
  }
}

}  // namespace otvtest
