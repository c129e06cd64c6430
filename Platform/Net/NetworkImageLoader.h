#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/Net/ImageDecoder.h"
#include "Platform/Net/ImageDownloader.h"
#include "Platform/Net/ImageLoader.h"

namespace platform::net {

/// The image loader: downloads http and https images, decodes PNG, JPEG and the first frame of a
/// GIF, and keeps decoded images in a memory cache by URL text.
///
/// An image whose header announces more pixels than the pixel caps, or whose body is announced or
/// found larger than the download cap, is refused as soon as that is known. A cached image is
/// put into the view within `setImage` (its completion still runs later).
class NetworkImageLoader final : public ImageLoader {
 public:
  struct Limits {
    std::int64_t maxDownloadBytes = 16 * 1024 * 1024;
    ImageDecoder::Limits pixels;
    /// Decoded bytes (4 per pixel) kept in the cache; the least recently used images go first.
    std::size_t cacheBytes = 64 * 1024 * 1024;
  };

  /// Downloads through a SoupImageDownloader, with the default limits.
  NetworkImageLoader();
  /// Downloads through `downloader` (a SoupImageDownloader when null).
  NetworkImageLoader(std::shared_ptr<ImageDownloader> downloader, Limits limits);
  /// Cancels every pending download; their completions do not run.
  ~NetworkImageLoader() override;
  NetworkImageLoader(const NetworkImageLoader&) = delete;
  NetworkImageLoader& operator=(const NetworkImageLoader&) = delete;

  void setImage(const std::shared_ptr<ui::ImageView>& view, const std::optional<foundation::Url>& url,
                Completion completion = {}) override;

  /// Drops every cached image.
  void clearCache();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform::net
