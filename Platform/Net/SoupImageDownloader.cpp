#include "Platform/Net/SoupImageDownloader.h"

#include <libsoup/soup.h>

#include <sstream>

#include "Platform/Net/CallbackHold.h"
#include "Platform/Net/DeadlineQueue.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::net {
namespace {

constexpr gsize kReadSize = 64 * 1024;

// One download: owns the message, the body stream and the cancellable until it ends.
class SoupDownload final : public ImageDownloader::Download, public std::enable_shared_from_this<SoupDownload> {
 public:
  SoupDownload(SoupSession* session, SoupMessage* message, std::int64_t maxBytes, ImageDownloader::Handlers handlers,
               std::shared_ptr<DeadlineQueue> deadlines)
      : session_(SOUP_SESSION(g_object_ref(session))),
        message_(message),
        cancellable_(g_cancellable_new()),
        maxBytes_(maxBytes),
        handlers_(std::move(handlers)),
        deadlines_(std::move(deadlines)) {}

  ~SoupDownload() override {
    clearDeadline();
    if (stream_ != nullptr) g_object_unref(stream_);
    g_object_unref(cancellable_);
    g_object_unref(message_);
    g_object_unref(session_);
  }

  void begin(double deadlineSeconds) {
    // libsoup's own time-out counts only time without progress: a server sending a byte now and
    // then would hold the download forever.
    deadline_ = deadlines_->add(deadlineSeconds, [weak = weak_from_this(), deadlineSeconds] {
      auto self = weak.lock();
      if (!self) return;
      self->deadline_.reset();  // the queue let go of it
      std::ostringstream why;
      why << "no complete image within " << deadlineSeconds << " s";
      self->finish(why.str());
    });
    soup_session_send_async(session_, message_, G_PRIORITY_DEFAULT, cancellable_, &SoupDownload::sent, hold());
  }

  void cancel() override {
    if (ended_) return;
    ended_ = true;
    clearDeadline();
    g_cancellable_cancel(cancellable_);
  }

 private:
  gpointer hold() { return holdForCallback(shared_from_this()); }
  static std::shared_ptr<SoupDownload> release(gpointer data) { return releaseFromCallback<SoupDownload>(data); }

  static void sent(GObject* source, GAsyncResult* result, gpointer data) {
    std::shared_ptr<SoupDownload> self = release(data);
    GError* error = nullptr;
    GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    if (self->ended_) {
      g_clear_error(&error);
      if (stream != nullptr) g_object_unref(stream);
      return;
    }
    if (stream == nullptr) {
      self->finish(error != nullptr ? error->message : "no response");
      g_clear_error(&error);
      return;
    }
    self->stream_ = stream;
    guint status = soup_message_get_status(self->message_);
    if (!SOUP_STATUS_IS_SUCCESSFUL(status)) {
      self->finish("HTTP status " + std::to_string(status));
      return;
    }
    SoupMessageHeaders* headers = soup_message_get_response_headers(self->message_);
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        soup_message_headers_get_content_length(headers) > self->maxBytes_) {
      self->finish(self->tooLarge());
      return;
    }
    self->readNext();
  }

  void readNext() {
    g_input_stream_read_bytes_async(stream_, kReadSize, G_PRIORITY_DEFAULT, cancellable_, &SoupDownload::read,
                                    hold());
  }

  static void read(GObject* source, GAsyncResult* result, gpointer data) {
    std::shared_ptr<SoupDownload> self = release(data);
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (self->ended_) {
      g_clear_error(&error);
      if (bytes != nullptr) g_bytes_unref(bytes);
      return;
    }
    if (bytes == nullptr) {
      self->finish(error != nullptr ? error->message : "read failed");
      g_clear_error(&error);
      return;
    }
    gsize size = 0;
    const auto* piece = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
    if (size == 0) {
      g_bytes_unref(bytes);
      self->finish(std::nullopt);
      return;
    }
    self->received_ += static_cast<std::int64_t>(size);
    if (self->received_ > self->maxBytes_) {
      g_bytes_unref(bytes);
      self->finish(self->tooLarge());
      return;
    }
    bool more = self->handlers_.chunk(std::span<const std::uint8_t>(piece, size));
    g_bytes_unref(bytes);
    if (self->ended_) return;  // cancelled from inside the handler
    if (!more) {
      self->cancel();
      return;
    }
    self->readNext();
  }

  std::string tooLarge() const { return "image larger than " + std::to_string(maxBytes_) + " bytes"; }

  void clearDeadline() {
    if (deadline_) deadlines_->remove(*deadline_);
    deadline_.reset();
  }

  void finish(std::optional<std::string> error) {
    if (ended_) return;
    ended_ = true;
    clearDeadline();
    g_cancellable_cancel(cancellable_);
    auto done = std::move(handlers_.done);
    handlers_ = {};
    if (done) done(std::move(error));
  }

  SoupSession* session_;
  SoupMessage* message_;
  GCancellable* cancellable_;
  GInputStream* stream_ = nullptr;
  std::int64_t maxBytes_;
  std::int64_t received_ = 0;
  ImageDownloader::Handlers handlers_;
  bool ended_ = false;
  std::shared_ptr<DeadlineQueue> deadlines_;
  std::optional<DeadlineQueue::Handle> deadline_;
};

// A download that failed before it reached the network still reports later, never inside start.
class FailedDownload final : public ImageDownloader::Download {
 public:
  void cancel() override { *cancelled_ = true; }
  std::shared_ptr<bool> cancelled_ = std::make_shared<bool>(false);
};

}  // namespace

SoupImageDownloader::SoupImageDownloader(unsigned timeoutSeconds, double deadlineSeconds)
    : session_(soup_session_new_with_options("timeout", timeoutSeconds, "idle-timeout", timeoutSeconds, nullptr)),
      deadlineSeconds_(deadlineSeconds),
      deadlines_(std::make_shared<DeadlineQueue>()) {}

SoupImageDownloader::~SoupImageDownloader() { g_object_unref(session_); }

std::shared_ptr<ImageDownloader::Download> SoupImageDownloader::start(const std::string& url, std::int64_t maxBytes,
                                                                       Handlers handlers) {
  SoupMessage* message = soup_message_new("GET", url.c_str());
  if (message == nullptr) {
    auto failed = std::make_shared<FailedDownload>();
    runtime::RunLoop::main().post([cancelled = failed->cancelled_, done = std::move(handlers.done)] {
      if (!*cancelled && done) done("not an http or https URL");
    });
    return failed;
  }
  auto download = std::make_shared<SoupDownload>(session_, message, maxBytes, std::move(handlers), deadlines_);
  download->begin(deadlineSeconds_);
  return download;
}

}  // namespace platform::net
