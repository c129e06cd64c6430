#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/Net/ImageDecodeQueue.h"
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
///
/// The main loop only reads the bytes' structure as they arrive; decoding, conversion and scaling
/// run on a decode queue's worker, one picture at a time, and the picture is handed back to the
/// main loop. Pictures are kept no larger than the kept size (ImageDecoder::Limits), and the
/// pictures the loader hands out are bounded in all by `heldBytes`: one that would pass it
/// (after the cache is emptied) is refused with a console line, and so is a download that would
/// take the encoded bytes waiting to be decoded past `pendingBytes`. Every picture that fails
/// (its download, its deadline, its bytes or its decoding) writes one console line with the cause;
/// addresses in console lines show no more than `urlForLog` (no query, no user information).
class NetworkImageLoader final : public ImageLoader {
 public:
  struct Limits {
    std::int64_t maxDownloadBytes = 16 * 1024 * 1024;
    ImageDecoder::Limits pixels;
    /// Decoded bytes (4 per pixel) kept in the cache; the least recently used images go first.
    std::size_t cacheBytes = 64 * 1024 * 1024;
    /// Decoded bytes of all the pictures handed out and still alive (views and cache included).
    std::size_t heldBytes = 128 * 1024 * 1024;
    /// Encoded bytes of all the pictures downloading or waiting to be decoded.
    std::size_t pendingBytes = 64 * 1024 * 1024;
  };

  /// Downloads through a SoupImageDownloader, with the default limits.
  NetworkImageLoader();
  /// Downloads through `downloader` (a SoupImageDownloader when null) and decodes on `decoding`
  /// (a queue of its own that hands pictures back from its worker when null).
  NetworkImageLoader(std::shared_ptr<ImageDownloader> downloader, Limits limits,
                     std::shared_ptr<ImageDecodeQueue> decoding = nullptr);
  /// Cancels every pending download and decoding; their completions do not run.
  ~NetworkImageLoader() override;
  NetworkImageLoader(const NetworkImageLoader&) = delete;
  NetworkImageLoader& operator=(const NetworkImageLoader&) = delete;

  void setImage(const std::shared_ptr<ui::ImageView>& view, const std::optional<foundation::Url>& url,
                Completion completion = {}) override;

  /// Drops every cached image.
  void clearCache();
  /// Decoded bytes of the pictures handed out and still alive.
  std::size_t heldBytes() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform::net
