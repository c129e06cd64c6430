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
#include "Platform/Net/HttpUrl.h"
#include "Platform/Net/MainContextScope.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::net {

namespace {

using runtime::RunLoop;

// One request in flight. It keeps itself alive (through the callback's data) until libsoup
// reports the end, so dropping the handle never stops a request.
class SoupTask final : public CompletingHttpTask, public std::enable_shared_from_this<SoupTask> {
 public:
  SoupTask(HttpRequest request, HttpClient::Completion completion, std::shared_ptr<DeadlineQueue> deadlines)
      : CompletingHttpTask(std::move(completion)),
        request_(std::move(request)),
        cancellable_(g_cancellable_new()),
        deadlines_(std::move(deadlines)) {}
  ~SoupTask() override {
    clearDeadline();
    if (stream_) g_object_unref(stream_);
    if (message_) g_object_unref(message_);
    g_object_unref(cancellable_);
  }

  void start(SoupSession* session) {
    std::optional<std::string> problem = httpUrlProblem(request_.url);
    if (!problem) {
      const std::string method(foundation::rawValue(request_.method));
      message_ = soup_message_new(method.c_str(), request_.url.c_str());
      if (!message_) problem = "invalid URL \"" + request_.url + "\"";
    }
    if (problem) {
      RunLoop::main().post([self = shared_from_this(), problem = *problem] {
        self->finish(HttpResult::withoutResponse(HttpFailure::invalidUrl, problem));
      });
      return;
    }
    // Without this libsoup opens a fresh connection for every POST. A POST that meets a
    // kept-alive connection the server closes at that very moment fails with no response (it
    // is never sent twice); a GET is sent again on a new connection.
    soup_message_add_flags(message_, SOUP_MESSAGE_IDEMPOTENT);
    SoupMessageHeaders* headers = soup_message_get_request_headers(message_);
    for (const auto& [name, value] : request_.headers)
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (request_.body) {
      GBytes* bytes = g_bytes_new(request_.body->data.data(), request_.body->data.size());
      soup_message_set_request_body_from_bytes(message_, request_.body->contentType.c_str(), bytes);
      g_bytes_unref(bytes);
    }
    // libsoup's own time-out counts only time without progress: a server sending a byte now and
    // then would hold the request forever.
    deadline_ = deadlines_->add(request_.deadlineSeconds, [weak = weak_from_this()] {
      if (auto self = weak.lock()) self->deadlinePassed();
    });
    MainContextScope onMainLoop;
    soup_session_send_async(session, message_, G_PRIORITY_DEFAULT, cancellable_, &SoupTask::onSent, hold());
  }

 private:
  static constexpr gsize kChunkBytes = 16384;
  // Most of a body taken in one turn of the loop; the rest waits for the next turns.
  static constexpr std::size_t kBytesPerTurn = 256 * 1024;

  void onCancel() override { g_cancellable_cancel(cancellable_); }

  // A reference for a callback's data, taken back by `release`.
  gpointer hold() { return holdForCallback(shared_from_this()); }
  static std::shared_ptr<SoupTask> release(gpointer data) { return releaseFromCallback<SoupTask>(data); }

  int status() const { return static_cast<int>(soup_message_get_status(message_)); }

  static void onSent(GObject* source, GAsyncResult* asyncResult, gpointer data) {
    std::shared_ptr<SoupTask> self = release(data);
    GError* error = nullptr;
    self->stream_ = soup_session_send_finish(SOUP_SESSION(source), asyncResult, &error);
    if (!self->stream_) {
      self->fail(error);
      return;
    }
    if (self->isFinished()) return;  // the deadline passed meanwhile
    // A refused status fails whatever its body says, and a body announced too long fails
    // before any of it is read.
    if (!HttpResult::accepts(self->request_, self->status())) {
      self->end(HttpResult::fromResponse(self->status(), std::string(), self->request_));
      return;
    }
    SoupMessageHeaders* headers = soup_message_get_response_headers(self->message_);
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers)) > self->request_.maxBodyBytes) {
      self->end(HttpResult::bodyTooLarge(self->status(), self->request_));
      return;
    }
    self->readBody();
  }

  // Reads the body. What already arrived (usually all of a small body, with the headers) is
  // taken at once without another turn of the loop, up to a turn's share; only the rest is
  // awaited. Counting what arrives bounds a body without a length and a compressed one alike.
  void readBody() {
    GPollableInputStream* pollable = G_IS_POLLABLE_INPUT_STREAM(stream_) ? G_POLLABLE_INPUT_STREAM(stream_) : nullptr;
    if (pollable && g_pollable_input_stream_can_poll(pollable)) {
      char chunk[kChunkBytes];
      for (std::size_t taken = 0; taken < kBytesPerTurn;) {
        GError* error = nullptr;
        gssize read = g_pollable_input_stream_read_nonblocking(pollable, chunk, sizeof chunk, cancellable_, &error);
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
    g_input_stream_read_bytes_async(stream_, kChunkBytes, G_PRIORITY_DEFAULT, cancellable_, &SoupTask::onRead, hold());
  }

  static void onRead(GObject* source, GAsyncResult* asyncResult, gpointer data) {
    std::shared_ptr<SoupTask> self = release(data);
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), asyncResult, &error);
    if (!bytes) {
      self->fail(error);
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
    g_input_stream_close(stream_, nullptr, nullptr);
    clearDeadline();
    finish(HttpResult::fromResponse(status(), std::move(body_), request_));
  }

  // Ends the request before its body was read to the end: libsoup then drops the connection
  // instead of reading the rest.
  void end(const HttpResult& result) {
    clearDeadline();
    finish(result);
    body_.clear();
    g_cancellable_cancel(cancellable_);
    g_input_stream_close(stream_, nullptr, nullptr);
  }

  void clearDeadline() {
    if (deadline_) deadlines_->remove(*deadline_);
    deadline_.reset();
  }

  void deadlinePassed() {
    deadline_.reset();  // the queue let go of it
    std::ostringstream why;
    why << "no complete response within " << request_.deadlineSeconds << " s";
    finish(HttpResult::withoutResponse(HttpFailure::transport, why.str()));
    body_.clear();
    g_cancellable_cancel(cancellable_);
  }

  void fail(GError* error) {
    clearDeadline();
    finish(HttpResult::withoutResponse(HttpFailure::transport, error ? error->message : "no response"));
    if (error) g_error_free(error);
  }

  HttpRequest request_;
  GCancellable* cancellable_;
  SoupMessage* message_ = nullptr;
  GInputStream* stream_ = nullptr;
  std::string body_;
  std::shared_ptr<DeadlineQueue> deadlines_;
  std::optional<DeadlineQueue::Handle> deadline_;
};

}  // namespace

SoupHttpClient::SoupHttpClient(const Options& options)
    : session_(soup_session_new_with_options("timeout", options.timeoutSeconds, "idle-timeout", 60u, "user-agent",
                                             options.userAgent.c_str(), nullptr)),
      deadlines_(std::make_shared<DeadlineQueue>()) {}

SoupHttpClient::~SoupHttpClient() { g_object_unref(session_); }

std::shared_ptr<HttpTask> SoupHttpClient::send(HttpRequest request, Completion completion) {
  auto task = std::make_shared<SoupTask>(std::move(request), std::move(completion), deadlines_);
  task->start(session_);
  return task;
}

}  // namespace platform::net
