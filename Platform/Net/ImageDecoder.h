#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/Net/ImageEndScanner.h"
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
/// result is a Cairo ARGB32 (premultiplied) image surface.
class ImageDecoder {
 public:
  struct Limits {
    std::int64_t maxSide = 8192;               ///< widest and tallest image accepted, in pixels
    std::int64_t maxPixels = 4096LL * 4096LL;  ///< largest width × height accepted
  };

  explicit ImageDecoder(Limits limits);
  ~ImageDecoder();
  ImageDecoder(const ImageDecoder&) = delete;
  ImageDecoder& operator=(const ImageDecoder&) = delete;

  /// Feeds the next bytes. Returns false once the image is refused or corrupt (see `error()`);
  /// after that every call returns false.
  bool write(std::span<const std::uint8_t> bytes);
  /// True once no further bytes can change the image (a GIF's first frame is complete), so the
  /// rest of a download can be skipped.
  bool hasEnough() const { return gifFrameComplete_ && !refused_; }
  /// Ends the data. Returns the decoded surface (the caller owns it), or null with `error()` set.
  cairo_surface_t* finish();
  /// Why the image was refused or could not be decoded; empty while all is well.
  const std::string& error() const { return error_; }
  /// The header, once it has been read.
  const std::optional<ImageHeader>& header() const { return header_; }

  /// Decodes a whole encoded image at once (see `finish`).
  static cairo_surface_t* decode(std::span<const std::uint8_t> bytes, Limits limits, std::string* error = nullptr);

 private:
  bool fail(std::string reason);
  bool feedLoader(std::span<const std::uint8_t> bytes);
  bool collectGif(std::span<const std::uint8_t> bytes);
  bool withinLimits(std::int64_t width, std::int64_t height) const;
  bool reachedEnd() const;

  Limits limits_;
  std::vector<std::uint8_t> headerBytes_;
  std::optional<ImageHeader> header_;
  std::vector<std::uint8_t> gifBytes_;  // a GIF up to the end of its first frame
  bool gifFrameComplete_ = false;
  std::optional<ImageEndScanner> end_;  // a PNG or JPEG
  int rowsDecoded_ = 0;                 // rows from the top the decoder has reported
  GdkPixbufLoader* loader_ = nullptr;
  std::string error_;
  bool refused_ = false;
  bool closed_ = false;
};

}  // namespace platform::net
