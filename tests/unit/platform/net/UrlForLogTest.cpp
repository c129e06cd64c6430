#include "Platform/Net/UrlForLog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Net/RedirectPolicy.h"
#include "Platform/Net/HttpFailureText.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/HttpResult.h"

namespace otvtest {
namespace {

using platform::net::isDowngrade;
using platform::net::refusedRedirect;
using platform::net::urlForLog;

TEST(UrlForLog, ShowsSchemeHostPortAndPathOnly) {
  struct Case {
    std::string url;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"https://cdn.example/a/b.png", "https://cdn.example/a/b.png"},
      {"http://user:secret@cdn.example:8080/p?token=abc#frag", "http://cdn.example:8080/p"},
      {"https://[::1]:443/x?y", "https://[::1]:443/x"},
      {"https://cdn.example", "https://cdn.example"},
      {"/relative/path?q", "(not a URL)"},
      {"not a url at all\n", "(not a URL)"},
      {"https://cdn.example/" + std::string(2000, 'a'),
       "https://cdn.example/" + std::string(1004, 'a') + "…[2020 bytes]"},
  };
  for (const auto& c : cases) EXPECT_EQ(urlForLog(c.url), c.shown) << c.url;
}

TEST(RedirectPolicy, RefusesOnlyHttpsToPlainHttpAndSaysWhy) {
  struct Case {
    std::string from;
    std::string to;
    bool downgrade;
  };
  const std::vector<Case> cases = {
      {"https://a.example/x", "http://b.example/y", true},   {"HTTPS://a.example/x", "Http://a.example/x", true},
      {"https://a.example/x", "https://b.example/y", false}, {"http://a.example/x", "https://b.example/y", false},
      {"http://a.example/x", "http://b.example/y", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isDowngrade(c.from, c.to), c.downgrade) << c.from << " -> " << c.to;
    EXPECT_EQ(refusedRedirect(c.from, c.to).has_value(), c.downgrade) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(refusedRedirect("https://a.example/x?k=1", "http://b.example/y?k=2"),
            "redirect from https to plain http refused (https://a.example/x -> http://b.example/y)");
}

// Only http and https are followed; another scheme is named, never the rest of the address (a
// path on this machine, data of any length).
TEST(RedirectPolicy, RefusesEveryOtherSchemeAndNamesIt) {
  struct Case {
    std::string to;
    std::optional<std::string> refusal;
  };
  const std::string from = "http://a.example/x?k=1";
  const std::vector<Case> cases = {
      {"file:///etc/passwd", "redirect to file: refused (http://a.example/x)"},
      {"data:text/plain," + std::string(5000, 'd'), "redirect to data: refused (http://a.example/x)"},
      {"ftp://a.example/x", "redirect to ftp: refused (http://a.example/x)"},
      {"javascript:alert(1)", "redirect to javascript: refused (http://a.example/x)"},
      {std::string(100, 's') + ":x", "redirect to " + std::string(32, 's') + "…[100 bytes]: refused (http://a.example/x)"},
      {"//a.example/y", "redirect to an address without a scheme refused (http://a.example/x)"},
      {"HTTP://b.example/y", std::nullopt},
      {"https://b.example/y", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(refusedRedirect(from, c.to), c.refusal) << c.to;
}

// Only scheme, host and port make an origin; letter case does not, and a port left out is the
// scheme's own.
TEST(RedirectPolicy, SameOriginIsSchemeHostAndPort) {
  struct Case {
    std::string from;
    std::string to;
    bool same;
  };
  const std::vector<Case> cases = {
      {"https://a.example/x", "https://a.example/y?q#f", true},
      {"HTTPS://A.Example/x", "https://a.example:443/y", true},
      {"http://a.example:80/x", "http://a.example/y", true},
      {"http://user@a.example/x", "http://a.example/y", true},
      {"http://127.0.0.1:8080/x", "http://127.0.0.1:8081/x", false},
      {"http://a.example/x", "https://a.example/x", false},
      {"http://a.example:443/x", "https://a.example/x", false},
      {"https://a.example/x", "https://b.example/x", false},
      {"https://a.example/x", "https://a.example.evil/x", false},
      {"https://[::1]/x", "https://[::1]:443/y", true},
      {"not a url", "not a url", false},
      {"https://a.example/x", "/y", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::net::isSameOrigin(c.from, c.to), c.same) << c.from << " -> " << c.to;
}

// Credentials (any letter case, the caller's own included) stay behind when a hop leaves the
// origin; the body's headers when it becomes a GET; everything else goes on, in its order.
TEST(RedirectPolicy, DropsCredentialsOffOriginAndBodyHeadersWithTheBody) {
  using platform::net::HeaderList;
  const HeaderList sent = {{"authorization", "k"},    {"X-Trace", "t"},           {"COOKIE", "c"},
                           {"X-Api-Key", "s"},        {"Content-Type", "a/b"},    {"content-language", "en"},
                           {"Content-Encoding", "x"}, {"Content-Location", "/l"}, {"Accept", "*/*"}};
  struct Case {
    bool leavesOrigin;
    bool dropsBody;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {false,
       false,
       {"authorization", "X-Trace", "COOKIE", "X-Api-Key", "Content-Type", "content-language", "Content-Encoding",
        "Content-Location", "Accept"}},
      {true, false, {"X-Trace", "Content-Type", "content-language", "Content-Encoding", "Content-Location", "Accept"}},
      {false, true, {"authorization", "X-Trace", "COOKIE", "X-Api-Key", "Accept"}},
      {true, true, {"X-Trace", "Accept"}},
  };
  for (const auto& c : cases) {
    HeaderList headers = sent;
    platform::net::dropHeadersForRedirect(headers, {"x-api-key"}, c.leavesOrigin, c.dropsBody);
    std::vector<std::string> kept;
    for (const auto& header : headers) kept.push_back(header.first);
    EXPECT_EQ(kept, c.kept) << c.leavesOrigin << c.dropsBody;
  }
}

// A failed request's console line names its cause; the address shows without user information or
// query, and outside text stays on one line. A success and a cancellation write none.
TEST(FailedRequestLine, NamesTheCause) {
  using platform::net::HttpFailure;
  using platform::net::HttpMethod;
  using platform::net::HttpRequest;
  using platform::net::HttpResult;
  struct Row {
    std::string what;
    std::string url;
    HttpResult result;
    std::string line;
  };
  const std::string address = "http://api.test/v1/channels/abc";
  HttpRequest request;
  request.url = address;
  request.maxBodyBytes = 1048576;
  const std::vector<Row> rows = {
      {"TLS refused", address, HttpResult::withoutResponse(HttpFailure::transport, "Unacceptable TLS certificate"),
       "HTTP: GET " + address + " failed: Unacceptable TLS certificate"},
      {"lookup timed out", address,
       HttpResult::withoutResponse(HttpFailure::transport,
                                   "the name lookup of \"api.test\" gave no answer within 10 s"),
       "HTTP: GET " + address + " failed: the name lookup of \"api.test\" gave no answer within 10 s"},
      {"stall", address, HttpResult::withoutResponse(HttpFailure::transport, "Socket I/O timed out"),
       "HTTP: GET " + address + " failed: Socket I/O timed out"},
      {"broken framing", address,
       HttpResult::withoutResponse(HttpFailure::transport, "Could not parse HTTP response\r\nX: injected"),
       "HTTP: GET " + address + " failed: Could not parse HTTP response\\r\\nX: injected"},
      {"status", address, HttpResult::fromResponse(404, "{}", request),
       "HTTP: GET " + address + " failed: HTTP status 404"},
      {"body too long", address, HttpResult::bodyTooLarge(200, request),
       "HTTP: GET " + address + " failed: response body longer than 1048576 bytes"},
      {"secrets in the address", "https://user:pw@api.test/v1?key=secret#x", HttpResult::fromResponse(500, "", request),
       "HTTP: GET https://api.test/v1 failed: HTTP status 500"},
      {"no address", "", HttpResult::withoutResponse(HttpFailure::invalidUrl, "invalid URL"),
       "HTTP: GET (not a URL) failed: invalid URL (not absolute)"},
      // A long cause is cut as every console line cuts outside text: never inside a character or
      // an escape.
      {"long cause, a character at the cut", address,
       HttpResult::withoutResponse(HttpFailure::transport, std::string(1023, 'x') + "é" + std::string(100, 'y')),
       "HTTP: GET " + address + " failed: " + std::string(1023, 'x') + "…[1125 bytes]"},
      {"long cause, an escape at the cut", address,
       HttpResult::withoutResponse(HttpFailure::transport, std::string(1023, 'x') + "\x1b" + "[2J"),
       "HTTP: GET " + address + " failed: " + std::string(1023, 'x') + "\\u{1B}…[1027 bytes]"},
      {"success", address, HttpResult::fromResponse(200, "{}", request), ""},
      {"cancelled", address, HttpResult::withoutResponse(HttpFailure::cancelled, "cancelled"), ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(platform::net::failedRequestLine(HttpMethod::get, row.url, row.result), row.line) << row.what;
  }
}

}  // namespace
}  // namespace otvtest
