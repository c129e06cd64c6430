// The redirect row: the SDK's HTTP client posting with a write key into two origins that redirect
// to each other without end, beside libsoup alone following the same redirects.
#include <libsoup/soup.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Platform/Net/SoupHttpClient.h"
#include "Platform/Runtime/Log.h"
#include "bench/hostile/Common.h"
#include "bench/hostile/Rows.h"
#include "support/ThreadedHttpServer.h"

namespace otvbench {

namespace {

// Two origins (servers on two ports, each on a thread of its own) that redirect to each other
// without end: /hop/<n> answers 302 with Location: the other's /hop/<n+1>. Each counts the
// requests that reach it carrying an Authorization header.
class BouncingServers {
 public:
  BouncingServers()
      : first_("bounce-a", [this](SoupServerMessage* message, const std::string& path) { answer(message, path, 0); }),
        second_("bounce-b", [this](SoupServerMessage* message, const std::string& path) { answer(message, path, 1); }) {
  }
  std::string url(int server, int hop) const {
    return "http://127.0.0.1:" + std::to_string((server ? second_ : first_).port()) + "/hop/" + std::to_string(hop);
  }
  int withCredential(int server) const { return credentials_[server].load(); }
  int requests() const { return requests_[0].load() + requests_[1].load(); }

 private:
  void answer(SoupServerMessage* message, const std::string& path, int server) {
    ++requests_[server];
    if (soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Authorization")) {
      ++credentials_[server];
    }
    const int hop = path.starts_with("/hop/") ? std::atoi(path.c_str() + 5) : 0;
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Location",
                                 url(1 - server, hop + 1).c_str());
    soup_server_message_set_status(message, SOUP_STATUS_FOUND, nullptr);
  }

  std::atomic<int> credentials_[2] = {0, 0};
  std::atomic<int> requests_[2] = {0, 0};
  otvtest::ThreadedHttpServer first_;
  otvtest::ThreadedHttpServer second_;
};

BouncingServers& bouncingServers() {
  static auto* servers = new BouncingServers;
  return *servers;
}

// The SDK's client posting an upload with a write key, as the analytics client does, into the
// bounce until it gives up.
Run sdkBounce() {
  platform::runtime::LogCapture quiet;
  platform::net::SoupHttpClient client;
  platform::net::HttpRequest request;
  request.method = platform::net::HttpMethod::post;
  request.url = bouncingServers().url(0, 0);
  request.headers = {{"Authorization", "secret-write-key"}};
  request.body = platform::net::HttpBody{"application/json", "{}"};
  bool done = false;
  auto task = client.send(request, [&](const platform::net::HttpResult&) { done = true; });
  return Run(longestTurn([&] { return done; }));
}

// libsoup alone, following the redirects itself.
Run soupBounce() {
  SoupMessage* message = soup_message_new("POST", bouncingServers().url(0, 0).c_str());
  soup_message_headers_append(soup_message_get_request_headers(message), "Authorization", "secret-write-key");
  GBytes* body = g_bytes_new_static("{}", 2);
  soup_message_set_request_body_from_bytes(message, "application/json", body);
  g_bytes_unref(body);
  return Run(soupSendAndRead(message));
}

}  // namespace

void printRedirectRow(const char* name) {
  BouncingServers& servers = bouncingServers();
  // The process's first libsoup session pays a set-up of its own (about 30 ms in one turn, whichever
  // client comes first), which the rows above pay when all rows run: an untimed run of each first.
  sdkBounce();
  soupBounce();
  const int leakedBefore = servers.withCredential(1);
  const int requestsBefore = servers.requests();
  const Run sdk = worstOf(sdkBounce);
  const int sdkLeaked = servers.withCredential(1) - leakedBefore;
  const int sdkRequests = servers.requests() - requestsBefore;
  const Run soup = worstOf(soupBounce);
  const int soupLeaked = servers.withCredential(1) - leakedBefore - sdkLeaked;
  const int soupRequests = servers.requests() - requestsBefore - sdkRequests;
  std::printf(
      "hostile: %-34s longest turn %8.1f ms (SDK) vs %8.1f ms (libsoup alone); goal <= 100 ms%s; "
      "%d vs %d requests in %d runs, the write key sent to the other origin %d times vs %d\n",
      name, sdk.longest, soup.longest, sdk.longest <= 100 ? "" : "  MISSED", sdkRequests, soupRequests, kRuns,
      sdkLeaked, soupLeaked);
  std::fflush(stdout);
}

}  // namespace otvbench
