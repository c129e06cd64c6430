#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/Net/ImageEndScanner.h"
#include "Platform/Net/ImageGifFrame.h"
#include "Platform/Net/ImageHeader.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _GdkPixbufLoader GdkPixbufLoader;

namespace platform::net {

/// Decodes a PNG, JPEG or GIF (first frame) fed in pieces as it downloads.
///
/// The pixel size is read from the header as soon as enough bytes have arrived, and an image
/// larger than the limits, or of any other format, is refused at once, before anything is
/// decoded. Of a GIF only the first frame is decoded: its own size is checked against the limits
/// too, and the bytes after it are ignored. An image is accepted only when its data reached its
/// end (a PNG's end chunk, a JPEG's end marker, the end of a GIF's first frame) or every row of
/// a sequential PNG or JPEG was decoded; data cut short is refused, however it was split. The
/// result is a Cairo ARGB32 (premultiplied) image surface, scaled down (keeping its aspect) to
/// fit the kept size when it is larger.
///
/// The work is split so that the costly part can run off the main loop: `write` only reads the
/// structure and keeps the bytes (linear in them, whatever their split, no pixel work), while
/// `finish` decodes, converts and scales. One thread at a time: an object may be handed to another
/// thread between calls (made on the main loop, finished on a worker).
class ImageDecoder {
 public:
  struct Limits {
    std::int64_t maxSide = 8192;               ///< widest and tallest image accepted, in pixels
    std::int64_t maxPixels = 4096LL * 4096LL;  ///< largest width × height accepted
    int keptWidth = 1920;                      ///< widest result; a wider image is scaled down
    int keptHeight = 1080;                     ///< tallest result; a taller image is scaled down
  };

  explicit ImageDecoder(Limits limits);
  ~ImageDecoder();
  ImageDecoder(const ImageDecoder&) = delete;
  ImageDecoder& operator=(const ImageDecoder&) = delete;

  /// Feeds the next bytes. Returns false once the image is refused or malformed (see `error()`);
  /// after that every call returns false.
  bool write(std::span<const std::uint8_t> bytes);
  /// True once no further bytes can change the image (a GIF's first frame is complete), so the
  /// rest of a download can be skipped.
  bool hasEnough() const { return gifFrameComplete_ && !refused_; }
  /// Ends the data and decodes. Returns the decoded surface (the caller owns it), or null with
  /// `error()` set.
  cairo_surface_t* finish();
  /// The encoded bytes kept so far.
  std::size_t keptBytes() const { return encoded_.size() + headerBytes_.size() + (gif_ ? gif_->bytes().size() : 0); }
  /// Why the image was refused or could not be decoded; empty while all is well.
  const std::string& error() const { return error_; }
  /// The header, once it has been read.
  const std::optional<ImageHeader>& header() const { return header_; }

  /// Decodes a whole encoded image at once (see `finish`).
  static cairo_surface_t* decode(std::span<const std::uint8_t> bytes, Limits limits, std::string* error = nullptr);

 private:
  bool fail(std::string reason);
  bool collectGif(std::span<const std::uint8_t> bytes);
  bool feedLoader(std::span<const std::uint8_t> bytes);
  bool withinLimits(std::int64_t width, std::int64_t height) const;
  bool reachedEnd() const;

  Limits limits_;
  std::vector<std::uint8_t> headerBytes_;
  std::optional<ImageHeader> header_;
  std::optional<ImageGifFrame> gif_;    // a GIF: its first image
  bool gifFrameComplete_ = false;
  std::optional<ImageEndScanner> end_;  // a PNG or JPEG
  std::vector<std::uint8_t> encoded_;   // a PNG or JPEG as it came
  int rowsDecoded_ = 0;                 // rows from the top the decoder has reported
  GdkPixbufLoader* loader_ = nullptr;
  std::string error_;
  bool refused_ = false;
  bool closed_ = false;
};

}  // namespace platform::net
