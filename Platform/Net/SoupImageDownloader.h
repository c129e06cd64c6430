#pragma once

#include "Platform/Net/ImageDownloader.h"

typedef struct _SoupSession SoupSession;

namespace platform::net {

/// ImageDownloader over a libsoup 3 session of its own. Handlers are dispatched by the GLib main
/// context, so this needs the main run loop to be a GLibRunLoop.
class SoupImageDownloader final : public ImageDownloader {
 public:
  /// `timeoutSeconds`: time without progress after which a download fails.
  explicit SoupImageDownloader(unsigned timeoutSeconds = 30);
  ~SoupImageDownloader() override;
  SoupImageDownloader(const SoupImageDownloader&) = delete;
  SoupImageDownloader& operator=(const SoupImageDownloader&) = delete;

  std::shared_ptr<Download> start(const std::string& url, std::int64_t maxBytes, Handlers handlers) override;

 private:
  SoupSession* session_;
};

}  // namespace platform::net
