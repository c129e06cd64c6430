#pragma once

#include <string>

#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/ImageDownloader.h"

typedef struct _SoupSession SoupSession;

namespace platform::net {

class DeadlineQueue;

/// ImageDownloader over a libsoup 3 session of its own. Handlers are dispatched by the GLib main
/// context, so this needs the main run loop to be a GLibRunLoop.
///
/// Every download ends by its deadline after `start`, like every HTTP request (HttpRequest's
/// default), also when the server keeps sending slowly: `done` then reports the deadline. Every
/// hop goes through SoupExchange (shared name lookups, no redirect from https to plain http nor
/// to another scheme than http or https).
class SoupImageDownloader final : public ImageDownloader {
 public:
  /// `timeoutSeconds`: time without progress after which a download fails; `deadlineSeconds`:
  /// the most a whole download may take; `trustedAuthoritiesFile`: as SoupHttpClient's option.
  explicit SoupImageDownloader(unsigned timeoutSeconds = 30,
                               double deadlineSeconds = HttpRequest::kDefaultDeadlineSeconds,
                               const std::string& trustedAuthoritiesFile = {});
  ~SoupImageDownloader() override;
  SoupImageDownloader(const SoupImageDownloader&) = delete;
  SoupImageDownloader& operator=(const SoupImageDownloader&) = delete;

  std::shared_ptr<Download> start(const std::string& url, std::int64_t maxBytes, Handlers handlers) override;

 private:
  SoupSession* session_;
  double deadlineSeconds_;
  std::shared_ptr<DeadlineQueue> deadlines_;
};

}  // namespace platform::net
