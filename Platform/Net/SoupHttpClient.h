#pragma once

#include <memory>
#include <string>

#include "Platform/Net/HttpClient.h"

typedef struct _SoupSession SoupSession;

namespace platform::net {

class DeadlineQueue;

/// HttpClient over a libsoup 3 session. TLS goes through glib-networking and the system's CA
/// store. Completions are dispatched by the GLib main context of the main run loop, so this
/// client needs the main loop to be a GLibRunLoop (unit tests use FakeHttpClient instead).
///
/// Every hop of a request goes through SoupExchange: the host's name lookup is shared through the
/// process's HostLookupGate, redirects are followed as browsers and curl follow them (a 307 or
/// 308 keeps a POST and its body), and a redirect from https to plain http or to another scheme
/// than http or https is refused (`invalidUrl`, with a console line that says why).
class SoupHttpClient final : public HttpClient {
 public:
  struct Options {
    /// Seconds without progress after which a request fails with no response (each request's
    /// own deadline bounds its whole time besides).
    unsigned timeoutSeconds = 30;
    std::string userAgent = "OrvaneTVSDK";
    /// A PEM file of the certificate authorities trusted in place of the system's (TlsTrust);
    /// empty: the system's.
    std::string trustedAuthoritiesFile;
  };

  SoupHttpClient() : SoupHttpClient(Options{}) {}
  explicit SoupHttpClient(const Options& options);
  ~SoupHttpClient() override;
  SoupHttpClient(const SoupHttpClient&) = delete;
  SoupHttpClient& operator=(const SoupHttpClient&) = delete;

  std::shared_ptr<HttpTask> send(HttpRequest request, Completion completion) override;

 private:
  SoupSession* session_;
  std::shared_ptr<DeadlineQueue> deadlines_;
};

}  // namespace platform::net
