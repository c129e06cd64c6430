#include "Platform/Net/SoupHttpClient.h"

#include <libsoup/soup.h>

#include <optional>
#include <string>
#include <utility>

#include "Platform/Net/CompletingHttpTask.h"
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
  SoupTask(HttpRequest request, HttpClient::Completion completion)
      : CompletingHttpTask(std::move(completion)), request_(std::move(request)), cancellable_(g_cancellable_new()) {}
  ~SoupTask() override {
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
    MainContextScope onMainLoop;
    soup_session_send_and_read_async(session, message_, G_PRIORITY_DEFAULT, cancellable_, &SoupTask::onRead,
                                     new std::shared_ptr<SoupTask>(shared_from_this()));
  }

 private:
  void onCancel() override { g_cancellable_cancel(cancellable_); }

  static void onRead(GObject* source, GAsyncResult* asyncResult, gpointer data) {
    std::shared_ptr<SoupTask> self = std::move(*static_cast<std::shared_ptr<SoupTask>*>(data));
    delete static_cast<std::shared_ptr<SoupTask>*>(data);
    GError* error = nullptr;
    GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), asyncResult, &error);
    if (!bytes) {
      self->finish(HttpResult::withoutResponse(HttpFailure::transport, error ? error->message : "no response"));
    } else {
      gsize size = 0;
      const auto* raw = static_cast<const char*>(g_bytes_get_data(bytes, &size));
      std::string body = raw ? std::string(raw, size) : std::string();
      self->finish(HttpResult::fromResponse(static_cast<int>(soup_message_get_status(self->message_)), std::move(body),
                                            self->request_.acceptedStatusCodes));
    }
    if (bytes) g_bytes_unref(bytes);
    if (error) g_error_free(error);
  }

  HttpRequest request_;
  GCancellable* cancellable_;
  SoupMessage* message_ = nullptr;
};

}  // namespace

SoupHttpClient::SoupHttpClient(const Options& options)
    : session_(soup_session_new_with_options("timeout", options.timeoutSeconds, "idle-timeout", 60u, "user-agent",
                                             options.userAgent.c_str(), nullptr)) {}

SoupHttpClient::~SoupHttpClient() { g_object_unref(session_); }

std::shared_ptr<HttpTask> SoupHttpClient::send(HttpRequest request, Completion completion) {
  auto task = std::make_shared<SoupTask>(std::move(request), std::move(completion));
  task->start(session_);
  return task;
}

}  // namespace platform::net
