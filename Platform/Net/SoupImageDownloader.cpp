/*
 * Downloads an image over its own libsoup session and passes its body to the caller's handlers in
 * pieces of at most kReadSize bytes. Each start makes a SoupDownload, which arms a deadline in the
 * shared queue and starts a SoupExchange. Once the exchange reports the final headers, the status
 * and any announced length are checked, then reads are chained one at a time, each holding the
 * download alive through the callback's data. Each ending path that reports an outcome goes
 * through finish, which runs done at most once, disarms the deadline and cancels the exchange.
 */
#include "Platform/Net/SoupImageDownloader.h"

#include <libsoup/soup.h>

#include <sstream>

#include "Platform/Net/CallbackHold.h"
#include "Platform/Net/DeadlineQueue.h"
#include "Platform/Net/SoupExchange.h"
#include "Platform/Net/TlsTrust.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::net {
namespace {

constexpr gsize kReadSize = 64 * 1024;

// One download: owns its exchange until it ends.
class SoupDownload final : public ImageDownloader::Download, public std::enable_shared_from_this<SoupDownload> {
 public:
  SoupDownload(std::int64_t maxBytes, ImageDownloader::Handlers handlers, std::shared_ptr<DeadlineQueue> deadlines)
      : maxBytes_(maxBytes), handlers_(std::move(handlers)), deadlines_(std::move(deadlines)) {}

  ~SoupDownload() override { clearDeadline(); }

  void begin(SoupSession* session, const std::string& url, double deadlineSeconds) {
    // libsoup's own time-out counts only time without progress: a server sending a byte now and
    // then would hold the download forever. The deadline covers the name lookup and every
    // redirect as well.
    deadline_ = deadlines_->add(deadlineSeconds, [weak = weak_from_this(), deadlineSeconds] {
      auto self = weak.lock();
      if (!self) return;
      self->deadline_.reset();  // the queue let go of it
      std::ostringstream why;
      why << "no complete image within " << deadlineSeconds << " s";
      self->finish(why.str());
    });
    // The exchange's callback holds a strong reference, so the download lives until the exchange
    // reports or its cancel drops the callback.
    exchange_ = SoupExchange::start(session, SoupExchange::Request{HttpMethod::get, url, {}, std::nullopt, {}},
                                    [self = shared_from_this()](auto failure) { self->sent(std::move(failure)); });
  }

  // Ends without reporting: done never runs afterwards, and setting ended_ first makes a pending
  // sent or read return early.
  void cancel() override {
    if (ended_) return;
    ended_ = true;
    clearDeadline();
    exchange_->cancel();
  }

 private:
  gpointer hold() { return holdForCallback(shared_from_this()); }
  static std::shared_ptr<SoupDownload> release(gpointer data) { return releaseFromCallback<SoupDownload>(data); }

  void sent(std::optional<SoupExchange::Failure> failure) {
    if (ended_) return;
    if (failure) {
      // An address that cannot be formed is said without repeating it.
      finish(failure->kind == HttpFailure::invalidUrl && failure->description.starts_with("invalid URL")
                 ? "not an http or https URL"
                 : failure->description);
      return;
    }
    SoupMessage* message = exchange_->message();
    guint status = soup_message_get_status(message);
    // Only a 2xx status counts; a redirect that is not followed ends here too, so a 302 without a
    // Location gives "HTTP status 302".
    if (!SOUP_STATUS_IS_SUCCESSFUL(status)) {
      finish("HTTP status " + std::to_string(status));
      return;
    }
    SoupMessageHeaders* headers = soup_message_get_response_headers(message);
    // A body announced too long fails before any of it is read, e.g. maxBytes 1000 and a
    // Content-Length of 1001; a body without a length is bounded by the count in read instead.
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        soup_message_headers_get_content_length(headers) > maxBytes_) {
      finish(tooLarge());
      return;
    }
    readNext();
  }

  // Only one read is in flight; the next starts after the handler took the previous piece, so a
  // slow handler slows the download.
  void readNext() {
    g_input_stream_read_bytes_async(exchange_->stream(), kReadSize, G_PRIORITY_DEFAULT, exchange_->cancellable(),
                                    &SoupDownload::read, hold());
  }

  static void read(GObject* source, GAsyncResult* result, gpointer data) {
    std::shared_ptr<SoupDownload> self = release(data);
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    // A read that was pending when the download ended still completes; its bytes or error are
    // dropped.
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
    // The count grows before the handler sees the piece, so a piece that crosses the limit is
    // never delivered: with maxBytes 100, pieces of 64 and 64 bytes fail on the second, at 128.
    self->received_ += static_cast<std::int64_t>(size);
    if (self->received_ > self->maxBytes_) {
      g_bytes_unref(bytes);
      self->finish(self->tooLarge());
      return;
    }
    bool more = self->handlers_.chunk(std::span<const std::uint8_t>(piece, size));
    g_bytes_unref(bytes);
    if (self->ended_) return;  // cancelled from inside the handler
    // A handler that returns false stops through cancel, so done does not run.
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

  // done is taken out and the handlers emptied before it runs, so chunk is never called again and
  // whatever the handlers hold is released.
  void finish(std::optional<std::string> error) {
    if (ended_) return;
    ended_ = true;
    clearDeadline();
    exchange_->cancel();
    auto done = std::move(handlers_.done);
    handlers_ = {};
    if (done) done(std::move(error));
  }

  std::shared_ptr<SoupExchange> exchange_;
  std::int64_t maxBytes_;
  std::int64_t received_ = 0;
  ImageDownloader::Handlers handlers_;
  bool ended_ = false;
  std::shared_ptr<DeadlineQueue> deadlines_;
  std::optional<DeadlineQueue::Handle> deadline_;
};

}  // namespace

// Idle kept-alive connections are closed after timeoutSeconds as well.
SoupImageDownloader::SoupImageDownloader(unsigned timeoutSeconds, double deadlineSeconds,
                                         const std::string& trustedAuthoritiesFile)
    : session_(soup_session_new_with_options("timeout", timeoutSeconds, "idle-timeout", timeoutSeconds, nullptr)),
      deadlineSeconds_(deadlineSeconds),
      deadlines_(std::make_shared<DeadlineQueue>()) {
  trustAuthorities(session_, trustedAuthoritiesFile);
}

SoupImageDownloader::~SoupImageDownloader() { g_object_unref(session_); }

std::shared_ptr<ImageDownloader::Download> SoupImageDownloader::start(const std::string& url, std::int64_t maxBytes,
                                                                      Handlers handlers) {
  auto download = std::make_shared<SoupDownload>(maxBytes, std::move(handlers), deadlines_);
  // begin comes after make_shared because it calls shared_from_this and weak_from_this, which need
  // the download already owned by a shared_ptr.
  download->begin(session_, url, deadlineSeconds_);
  return download;
}

}  // namespace platform::net
