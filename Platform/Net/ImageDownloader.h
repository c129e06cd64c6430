#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace platform::net {

/// Fetches the bytes behind an http or https URL for the image loader, piece by piece, with a
/// cap on the download size. Handlers run on the main run loop, never inside `start`.
class ImageDownloader {
 public:
  struct Handlers {
    /// The next piece of the body; returning false stops the download (no `done` follows).
    std::function<bool(std::span<const std::uint8_t> bytes)> chunk;
    /// Once at the end: nothing on success, else why the download failed (a connection error,
    /// a status other than 2xx, or a body announced or found larger than the cap).
    std::function<void(std::optional<std::string> error)> done;
  };

  /// One download in flight.
  class Download {
   public:
    virtual ~Download() = default;
    /// Stops the download; no handler runs afterwards. Idempotent.
    virtual void cancel() = 0;
  };

  virtual ~ImageDownloader() = default;
  virtual std::shared_ptr<Download> start(const std::string& url, std::int64_t maxBytes, Handlers handlers) = 0;
};

}  // namespace platform::net
