#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/HttpResult.h"

typedef struct _SoupSession SoupSession;
typedef struct _SoupMessage SoupMessage;
typedef struct _GInputStream GInputStream;
typedef struct _GCancellable GCancellable;
typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;

namespace platform::net {

/// One request sent through a libsoup session up to the headers of its final response, the way
/// the HTTP client and the image downloader both send.
///
/// Before each hop the host passes the process's HostLookupGate, and the hop is sent through the
/// session's HostSessions one for its host (its connection looks the name up through the gate
/// too). Redirects are followed as
/// browsers and curl follow them: 303, and 301 or 302 after a POST, as a GET without body; 301
/// and 302 of a GET as they are; 307 and 308 with the same method, headers and body, a POST
/// included. At most `kMaxRedirects`, and never from https to plain http nor to another scheme
/// than http or https (RedirectPolicy: the exchange fails with `invalidUrl`, whose description
/// says why, and nothing goes to that address). A hop to another origin (scheme, host or port)
/// sends no credential (Authorization, Cookie, `credentialHeaders`) on it or on any later hop,
/// its body still; a hop that turns the request into a GET sends neither the body nor the
/// headers that describe it (`dropHeadersForRedirect`). A redirect without a Location, or whose
/// Location cannot be read or names an http or https address without a host, is the final
/// response.
///
/// `arrived` runs once on the main loop, never inside `start` and never after `cancel`: with
/// nothing once the final response's headers are in (read `message()`, then the body from
/// `stream()` using `cancellable()`), else with the failure: `invalidUrl` (an address that cannot
/// be formed, a refused hop) or `transport` (lookup, connection, TLS, framing, too many
/// redirects). Main thread only.
class SoupExchange : public std::enable_shared_from_this<SoupExchange> {
 public:
  static constexpr unsigned kMaxRedirects = 20;

  struct Request {
    HttpMethod method = HttpMethod::get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<HttpBody> body;
    /// As `HttpRequest::credentialHeaders`.
    std::vector<std::string> credentialHeaders;
  };
  struct Failure {
    HttpFailure kind;
    std::string description;
  };
  using Arrived = std::function<void(std::optional<Failure>)>;

  static std::shared_ptr<SoupExchange> start(SoupSession* session, Request request, Arrived arrived);
  ~SoupExchange();
  SoupExchange(const SoupExchange&) = delete;
  SoupExchange& operator=(const SoupExchange&) = delete;

  /// The last hop's message (null before the first is made).
  SoupMessage* message() const { return message_; }
  /// The final response's body, once `arrived` reported it.
  GInputStream* stream() const { return stream_; }
  /// The last hop's; cancelling it stops the exchange.
  GCancellable* cancellable() const { return cancellable_; }
  /// Stops the exchange: the transfer ends, the connection is dropped unless the body was read to
  /// its end, and `arrived` does not run afterwards. Idempotent.
  void cancel();

 private:
  SoupExchange(SoupSession* session, Request request, Arrived arrived);

  void* hold();
  void hop(std::string url);
  void send();
  static void sent(GObject* source, GAsyncResult* result, void* data);
  // The next address when the response is a redirect to follow, else nothing.
  std::optional<std::string> redirectTarget();
  void dropResponse();
  void fail(HttpFailure kind, std::string description);

  SoupSession* session_;
  SoupSession* hopSession_ = nullptr;
  Request request_;
  Arrived arrived_;
  SoupMessage* message_ = nullptr;
  GInputStream* stream_ = nullptr;
  GCancellable* cancellable_;
  std::string url_;
  unsigned redirects_ = 0;
  bool ended_ = false;
};

}  // namespace platform::net
