#include "Platform/Net/SoupHttpClient.h"

#include <libsoup/soup.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "Platform/Net/CallbackHold.h"
#include "Platform/Net/CompletingHttpTask.h"
#include "Platform/Net/DeadlineQueue.h"
#include "Platform/Net/HttpFailureText.h"
#include "Platform/Net/MainContextScope.h"
#include "Platform/Net/SoupExchange.h"
#include "Platform/Net/TlsTrust.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::net {

namespace {

using runtime::RunLoop;

// One request in flight. It keeps itself alive (through the callback's data) until libsoup
// reports the end, so dropping the handle never stops a request.
class SoupTask final : public CompletingHttpTask, public std::enable_shared_from_this<SoupTask> {
 public:
  SoupTask(HttpRequest request, HttpClient::Completion completion, std::shared_ptr<DeadlineQueue> deadlines)
      : CompletingHttpTask(std::move(completion)), request_(std::move(request)), deadlines_(std::move(deadlines)) {}
  ~SoupTask() override { clearDeadline(); }

  void start(SoupSession* session) {
    // libsoup's own time-out counts only time without progress: a server sending a byte now and
    // then would hold the request forever. The deadline covers the name lookup and every
    // redirect as well.
    deadline_ = deadlines_->add(request_.deadlineSeconds, [weak = weak_from_this()] {
      if (auto self = weak.lock()) self->deadlinePassed();
    });
    SoupExchange::Request hop{request_.method, request_.url, request_.headers, request_.body,
                              request_.credentialHeaders};
    exchange_ = SoupExchange::start(session, std::move(hop),
                                    [self = shared_from_this()](auto failure) { self->arrived(std::move(failure)); });
  }

 private:
  static constexpr gsize kChunkBytes = 16384;
  // Most of a body taken in one turn of the loop; the rest waits for the next turns.
  static constexpr std::size_t kBytesPerTurn = 256 * 1024;

  void onCancel() override {
    clearDeadline();
    exchange_->cancel();
    RunLoop::main().post([self = shared_from_this()] {
      self->finish(HttpResult::withoutResponse(HttpFailure::cancelled, "cancelled"));
    });
  }

  // A reference for a callback's data, taken back by `release`.
  gpointer hold() { return holdForCallback(shared_from_this()); }
  static std::shared_ptr<SoupTask> release(gpointer data) { return releaseFromCallback<SoupTask>(data); }

  int status() const { return static_cast<int>(soup_message_get_status(exchange_->message())); }

  void arrived(std::optional<SoupExchange::Failure> failure) {
    if (isFinished()) return;
    if (failure) {
      clearDeadline();
      settle(HttpResult::withoutResponse(failure->kind, failure->description));
      return;
    }
    // A refused status fails whatever its body says, and a body announced too long fails
    // before any of it is read.
    if (!HttpResult::accepts(request_, status())) {
      end(HttpResult::fromResponse(status(), std::string(), request_));
      return;
    }
    SoupMessageHeaders* headers = soup_message_get_response_headers(exchange_->message());
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers)) > request_.maxBodyBytes) {
      end(HttpResult::bodyTooLarge(status(), request_));
      return;
    }
    readBody();
  }

  // Reads the body. What already arrived (usually all of a small body, with the headers) is
  // taken at once without another turn of the loop, up to a turn's share; only the rest is
  // awaited. Counting what arrives bounds a body without a length and a compressed one alike.
  void readBody() {
    GInputStream* stream = exchange_->stream();
    GPollableInputStream* pollable = G_IS_POLLABLE_INPUT_STREAM(stream) ? G_POLLABLE_INPUT_STREAM(stream) : nullptr;
    if (pollable && g_pollable_input_stream_can_poll(pollable)) {
      char chunk[kChunkBytes];
      for (std::size_t taken = 0; taken < kBytesPerTurn;) {
        GError* error = nullptr;
        gssize read =
            g_pollable_input_stream_read_nonblocking(pollable, chunk, sizeof chunk, exchange_->cancellable(), &error);
        if (read > 0) {
          if (!take(chunk, static_cast<std::size_t>(read))) return;
          taken += static_cast<std::size_t>(read);
        } else if (read == 0) {
          complete();
          return;
        } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
          g_error_free(error);
          break;
        } else {
          fail(error);
          return;
        }
      }
    }
    MainContextScope onMainLoop;
    g_input_stream_read_bytes_async(stream, kChunkBytes, G_PRIORITY_DEFAULT, exchange_->cancellable(),
                                    &SoupTask::onRead, hold());
  }

  static void onRead(GObject* source, GAsyncResult* asyncResult, gpointer data) {
    std::shared_ptr<SoupTask> self = release(data);
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), asyncResult, &error);
    if (!bytes) {
      self->fail(error);
      return;
    }
    if (self->isFinished()) {
      g_bytes_unref(bytes);
      return;
    }
    gsize size = 0;
    const auto* raw = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    const bool taken = size == 0 || self->take(raw, size);
    g_bytes_unref(bytes);
    if (!taken) return;
    if (size == 0) {
      self->complete();
    } else {
      self->readBody();
    }
  }

  // Adds a piece of the body; false once the body is too long (the request has ended).
  bool take(const char* data, std::size_t size) {
    if (size > request_.maxBodyBytes - body_.size()) {
      end(HttpResult::bodyTooLarge(status(), request_));
      return false;
    }
    body_.append(data, size);
    return true;
  }

  void complete() {
    // The whole body is in: closing does no I/O and lets the connection serve the next request.
    g_input_stream_close(exchange_->stream(), nullptr, nullptr);
    clearDeadline();
    settle(HttpResult::fromResponse(status(), std::move(body_), request_));
  }

  // Ends the request before its body was read to the end: libsoup then drops the connection
  // instead of reading the rest.
  void end(const HttpResult& result) {
    clearDeadline();
    settle(result);
    body_.clear();
    exchange_->cancel();
  }

  // Ends the request with `result`. A failure (but a cancellation, which the caller asked for)
  // writes one console line with its cause, so a failed request is never silent whatever its
  // caller tells the host.
  void settle(const HttpResult& result) {
    if (isFinished()) return;
    if (!isCancelled()) {
      if (auto line = failedRequestLine(request_.method, request_.url, result); !line.empty()) runtime::Log::line(line);
    }
    finish(result);
  }

  void clearDeadline() {
    if (deadline_) deadlines_->remove(*deadline_);
    deadline_.reset();
  }

  void deadlinePassed() {
    deadline_.reset();  // the queue let go of it
    std::ostringstream why;
    why << "no complete response within " << request_.deadlineSeconds << " s";
    settle(HttpResult::withoutResponse(HttpFailure::transport, why.str()));
    body_.clear();
    exchange_->cancel();
  }

  void fail(GError* error) {
    clearDeadline();
    settle(HttpResult::withoutResponse(HttpFailure::transport, error ? error->message : "no response"));
    if (error) g_error_free(error);
  }

  HttpRequest request_;
  std::shared_ptr<SoupExchange> exchange_;
  std::string body_;
  std::shared_ptr<DeadlineQueue> deadlines_;
  std::optional<DeadlineQueue::Handle> deadline_;
};

}  // namespace

SoupHttpClient::SoupHttpClient(const Options& options)
    : session_(soup_session_new_with_options("timeout", options.timeoutSeconds, "idle-timeout", 60u, "user-agent",
                                             options.userAgent.c_str(), nullptr)),
      deadlines_(std::make_shared<DeadlineQueue>()) {
  trustAuthorities(session_, options.trustedAuthoritiesFile);
}

SoupHttpClient::~SoupHttpClient() { g_object_unref(session_); }

std::shared_ptr<HttpTask> SoupHttpClient::send(HttpRequest request, Completion completion) {
  auto task = std::make_shared<SoupTask>(std::move(request), std::move(completion), deadlines_);
  task->start(session_);
  return task;
}

}  // namespace platform::net
