#include "Platform/Net/SoupExchange.h"

#include <libsoup/soup.h>

#include "Platform/Foundation/Url.h"
#include "Platform/Net/CallbackHold.h"
#include "Platform/Net/HostLookupGate.h"
#include "Platform/Net/HostSessions.h"
#include "Platform/Net/HttpFailureText.h"
#include "Platform/Net/HttpUrl.h"
#include "Platform/Net/MainContextScope.h"
#include "Platform/Net/RedirectPolicy.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::net {

namespace {

bool isWebScheme(const char* scheme) {
  return scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
}

}  // namespace

std::shared_ptr<SoupExchange> SoupExchange::start(SoupSession* session, Request request, Arrived arrived) {
  std::shared_ptr<SoupExchange> exchange(new SoupExchange(session, std::move(request), std::move(arrived)));
  exchange->hop(exchange->request_.url);
  return exchange;
}

SoupExchange::SoupExchange(SoupSession* session, Request request, Arrived arrived)
    : session_(SOUP_SESSION(g_object_ref(session))),
      request_(std::move(request)),
      arrived_(std::move(arrived)),
      cancellable_(g_cancellable_new()) {}

SoupExchange::~SoupExchange() {
  if (stream_) g_object_unref(stream_);
  if (hopSession_) g_object_unref(hopSession_);
  if (message_) g_object_unref(message_);
  g_object_unref(cancellable_);
  g_object_unref(session_);
}

void* SoupExchange::hold() { return holdForCallback(shared_from_this()); }

void SoupExchange::cancel() {
  if (ended_) return;
  ended_ = true;
  arrived_ = {};
  g_cancellable_cancel(cancellable_);
  // With the transfer cancelled, closing reads nothing more and drops the connection.
  if (stream_) g_input_stream_close(stream_, nullptr, nullptr);
}

void SoupExchange::hop(std::string url) {
  url_ = std::move(url);
  if (auto problem = httpUrlProblem(url_)) {
    runtime::RunLoop::main().post([weak = weak_from_this(), problem = *problem] {
      if (auto self = weak.lock()) self->fail(HttpFailure::invalidUrl, problem);
    });
    return;
  }
  const std::string host = *foundation::Url::parse(url_)->host();
  HostLookupGate::shared()->admit(host, [weak = weak_from_this()](HostLookupGate::Verdict verdict) {
    auto self = weak.lock();
    if (!self || self->ended_) return;
    if (verdict) {
      self->fail(HttpFailure::transport, *verdict);
    } else {
      self->send();
    }
  });
}

void SoupExchange::send() {
  if (message_) g_object_unref(message_);
  const std::string method(foundation::rawValue(request_.method));
  message_ = soup_message_new(method.c_str(), url_.c_str());
  if (!message_) {
    fail(HttpFailure::invalidUrl, "invalid URL \"" + url_ + "\"");
    return;
  }
  // Redirects are followed here, hop by hop, so every hop is checked. Without IDEMPOTENT libsoup
  // opens a fresh connection for every POST. A POST that meets a kept-alive connection the
  // server closes at that very moment fails with no response (it is never sent twice); a GET is
  // sent again on a new connection.
  soup_message_add_flags(message_, static_cast<SoupMessageFlags>(SOUP_MESSAGE_NO_REDIRECT | SOUP_MESSAGE_IDEMPOTENT));
  SoupMessageHeaders* headers = soup_message_get_request_headers(message_);
  for (const auto& [name, value] : request_.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  if (request_.body) {
    GBytes* bytes = g_bytes_new(request_.body->data.data(), request_.body->data.size());
    soup_message_set_request_body_from_bytes(message_, request_.body->contentType.c_str(), bytes);
    g_bytes_unref(bytes);
  }
  // The hop's host has a session of its own, whose connections look the name up only through the
  // gate; it is held as long as the response's body may be read.
  if (hopSession_) g_object_unref(hopSession_);
  hopSession_ = HostSessions::forUri(session_, soup_message_get_uri(message_));
  MainContextScope onMainLoop;
  soup_session_send_async(hopSession_, message_, G_PRIORITY_DEFAULT, cancellable_, &SoupExchange::sent, hold());
}

void SoupExchange::sent(GObject* source, GAsyncResult* result, void* data) {
  std::shared_ptr<SoupExchange> self = releaseFromCallback<SoupExchange>(data);
  GError* error = nullptr;
  GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
  if (self->ended_) {
    g_clear_error(&error);
    if (stream) g_object_unref(stream);
    return;
  }
  if (!stream) {
    self->fail(HttpFailure::transport, transportFailureText(error));
    g_clear_error(&error);
    return;
  }
  self->stream_ = stream;
  const std::optional<std::string> next = self->redirectTarget();
  if (!next) {
    auto arrived = std::move(self->arrived_);
    if (arrived) arrived(std::nullopt);
    return;
  }
  self->dropResponse();
  if (auto why = refusedRedirect(self->url_, *next)) {
    self->fail(HttpFailure::invalidUrl, *why);
    return;
  }
  if (++self->redirects_ > kMaxRedirects) {
    self->fail(HttpFailure::transport, "more than " + std::to_string(kMaxRedirects) + " redirects");
    return;
  }
  self->hop(*next);
}

std::optional<std::string> SoupExchange::redirectTarget() {
  const unsigned status = soup_message_get_status(message_);
  const bool safe = request_.method == HttpMethod::get;
  // 307 and 308 keep the method and the body, whatever the method; 301 and 302 only for a GET
  // (another method goes on as a GET, as 303 always does).
  const bool asGet = status == SOUP_STATUS_SEE_OTHER ||
                     (!safe && (status == SOUP_STATUS_FOUND || status == SOUP_STATUS_MOVED_PERMANENTLY));
  const bool asIs = status == SOUP_STATUS_TEMPORARY_REDIRECT || status == SOUP_STATUS_PERMANENT_REDIRECT ||
                    (safe && (status == SOUP_STATUS_MOVED_PERMANENTLY || status == SOUP_STATUS_FOUND));
  if (!asGet && !asIs) return std::nullopt;
  const char* location = soup_message_headers_get_one(soup_message_get_response_headers(message_), "Location");
  if (!location) return std::nullopt;
  GUri* next = g_uri_parse_relative(soup_message_get_uri(message_), location,
                                    static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
  if (!next) return std::nullopt;
  // Another scheme (file:, data:, ftp:) is a target too: the policy refuses it, and says so.
  const bool usable = !isWebScheme(g_uri_get_scheme(next)) || (g_uri_get_host(next) && *g_uri_get_host(next));
  std::optional<std::string> target;
  if (usable) {
    char* text = g_uri_to_string(next);
    target = text;
    g_free(text);
  }
  g_uri_unref(next);
  if (!target) return std::nullopt;
  const bool dropsBody = asGet && (request_.method != HttpMethod::get || request_.body);
  dropHeadersForRedirect(request_.headers, request_.credentialHeaders, !isSameOrigin(url_, *target), dropsBody);
  if (asGet) {
    request_.method = HttpMethod::get;
    request_.body.reset();
  }
  return target;
}

void SoupExchange::dropResponse() {
  g_cancellable_cancel(cancellable_);
  g_input_stream_close(stream_, nullptr, nullptr);
  g_object_unref(stream_);
  stream_ = nullptr;
  g_object_unref(cancellable_);
  cancellable_ = g_cancellable_new();
}

void SoupExchange::fail(HttpFailure kind, std::string description) {
  if (ended_) return;
  ended_ = true;
  auto arrived = std::move(arrived_);
  if (arrived) arrived(Failure{kind, std::move(description)});
}

}  // namespace platform::net
