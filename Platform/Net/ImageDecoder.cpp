#include "Platform/Net/ImageDecoder.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::net {
namespace {

// Converts straight RGB(A) rows to Cairo's premultiplied native-endian ARGB32.
cairo_surface_t* surfaceFromPixbuf(GdkPixbuf* pixbuf) {
  int width = gdk_pixbuf_get_width(pixbuf);
  int height = gdk_pixbuf_get_height(pixbuf);
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4)) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
  int sourceStride = gdk_pixbuf_get_rowstride(pixbuf);
  unsigned char* target = cairo_image_surface_get_data(surface);
  int targetStride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const guint8* in = source + static_cast<std::ptrdiff_t>(y) * sourceStride;
    auto* out = reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * targetStride);
    for (int x = 0; x < width; ++x, in += channels) {
      std::uint32_t a = hasAlpha ? in[3] : 255;
      std::uint32_t r = (in[0] * a + 127) / 255;
      std::uint32_t g = (in[1] * a + 127) / 255;
      std::uint32_t b = (in[2] * a + 127) / 255;
      out[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// Fits `pixbuf` within the kept size, keeping its aspect (a new reference either way).
GdkPixbuf* keptSize(GdkPixbuf* pixbuf, int keptWidth, int keptHeight) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  if (keptWidth <= 0 || keptHeight <= 0 || (width <= keptWidth && height <= keptHeight)) {
    return GDK_PIXBUF(g_object_ref(pixbuf));
  }
  const double scale = std::min(double(keptWidth) / width, double(keptHeight) / height);
  const int scaledWidth = std::clamp(int(std::lround(width * scale)), 1, keptWidth);
  const int scaledHeight = std::clamp(int(std::lround(height * scale)), 1, keptHeight);
  return gdk_pixbuf_scale_simple(pixbuf, scaledWidth, scaledHeight, GDK_INTERP_BILINEAR);
}

// The decoder is handed the data in pieces of this size: some of gdk-pixbuf's loaders work over
// everything buffered in one write, so one large write costs far more than the same bytes split.
constexpr std::size_t kLoaderPiece = 16 * 1024;

}  // namespace

ImageDecoder::ImageDecoder(Limits limits) : limits_(limits) {}

ImageDecoder::~ImageDecoder() {
  if (loader_ != nullptr) {
    if (!closed_) gdk_pixbuf_loader_close(loader_, nullptr);
    g_object_unref(loader_);
  }
}

bool ImageDecoder::fail(std::string reason) {
  if (!refused_) error_ = std::move(reason);
  refused_ = true;
  return false;
}

bool ImageDecoder::withinLimits(std::int64_t width, std::int64_t height) const {
  return width <= limits_.maxSide && height <= limits_.maxSide && width * height <= limits_.maxPixels;
}

bool ImageDecoder::write(std::span<const std::uint8_t> bytes) {
  if (refused_) return false;
  if (header_) {
    if (gif_) return collectGif(bytes);
    end_->add(bytes);
    encoded_.insert(encoded_.end(), bytes.begin(), bytes.end());
    return true;
  }
  headerBytes_.insert(headerBytes_.end(), bytes.begin(), bytes.end());
  ImageHeader header = ImageHeader::read(headerBytes_);
  if (header.status == ImageHeader::Status::needMore) return true;
  if (header.status == ImageHeader::Status::unsupported) return fail("not a PNG, JPEG or GIF image");
  if (!withinLimits(header.width, header.height)) {
    return fail("image of " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                " pixels is too large");
  }
  header_ = header;
  std::vector<std::uint8_t> buffered = std::move(headerBytes_);
  headerBytes_.clear();
  if (header.format == ImageHeader::Format::gif) {
    gif_.emplace();
    return collectGif(buffered);
  }
  end_.emplace(header.format);
  end_->add(buffered);
  encoded_ = std::move(buffered);
  return true;
}

bool ImageDecoder::collectGif(std::span<const std::uint8_t> bytes) {
  if (gifFrameComplete_) return true;
  const ImageGifFrame::Status status = gif_->add(bytes);
  if (status == ImageGifFrame::Status::malformed) return fail("malformed GIF");
  if (const auto& reach = gif_->reach(); reach && !withinLimits(reach->right, reach->bottom)) {
    return fail("GIF frame reaching " + std::to_string(reach->right) + "x" + std::to_string(reach->bottom) +
                " pixels is too large");
  }
  gifFrameComplete_ = status == ImageGifFrame::Status::complete;
  return true;
}

bool ImageDecoder::feedLoader(std::span<const std::uint8_t> bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += kLoaderPiece) {
    const auto piece = bytes.subspan(at, std::min(kLoaderPiece, bytes.size() - at));
    GError* gerror = nullptr;
    const bool written = gdk_pixbuf_loader_write(loader_, piece.data(), piece.size(), &gerror);
    if (refused_) {
      g_clear_error(&gerror);
      return false;
    }
    if (!written) {
      std::string reason = gerror != nullptr ? gerror->message : "corrupt image";
      g_clear_error(&gerror);
      return fail(reason);
    }
  }
  return true;
}

cairo_surface_t* ImageDecoder::finish() {
  if (refused_) return nullptr;
  if (!header_) {
    fail(headerBytes_.empty() ? "no image data" : "image data ends inside its header");
    return nullptr;
  }
  if (gif_ && !gifFrameComplete_) {
    fail("image data ends inside the first frame");
    return nullptr;
  }
  GError* gerror = nullptr;
  loader_ = gdk_pixbuf_loader_new_with_type(std::string(foundation::rawValue(header_->format)).c_str(), &gerror);
  if (loader_ == nullptr) {
    fail(gerror != nullptr ? gerror->message : "no decoder");
    g_clear_error(&gerror);
    return nullptr;
  }
  // The decoder's own reading of the size must agree with the limits too: a frame may claim
  // more than the header we read. Asking for a 0x0 result makes the decoder stop before it
  // allocates the pixels.
  g_signal_connect(loader_, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* loader, int width, int height,
                                                             gpointer data) {
                     auto* self = static_cast<ImageDecoder*>(data);
                     if (!self->withinLimits(width, height)) {
                       self->fail("image of " + std::to_string(width) + "x" + std::to_string(height) +
                                  " pixels is too large");
                       gdk_pixbuf_loader_set_size(loader, 0, 0);
                     }
                   }),
                   this);
  g_signal_connect(loader_, "area-updated", G_CALLBACK(+[](GdkPixbufLoader*, int, int y, int, int height,
                                                            gpointer data) {
                     auto* self = static_cast<ImageDecoder*>(data);
                     self->rowsDecoded_ = std::max(self->rowsDecoded_, y + height);
                   }),
                   this);
  const std::vector<std::uint8_t> encoded = gif_ ? gif_->take() : std::move(encoded_);
  encoded_.clear();
  encoded_.shrink_to_fit();
  if (!feedLoader(encoded)) return nullptr;
  if (!reachedEnd()) {
    fail("image data ends before the image does");
    return nullptr;
  }
  bool closed = gdk_pixbuf_loader_close(loader_, &gerror);
  closed_ = true;
  if (refused_) {
    g_clear_error(&gerror);
    return nullptr;
  }
  if (!closed) {
    fail(gerror != nullptr ? gerror->message : "corrupt image");
    g_clear_error(&gerror);
    return nullptr;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader_);
  if (pixbuf == nullptr) {
    fail("corrupt image");
    return nullptr;
  }
  GdkPixbuf* kept = keptSize(pixbuf, limits_.keptWidth, limits_.keptHeight);
  cairo_surface_t* surface = kept != nullptr ? surfaceFromPixbuf(kept) : nullptr;
  if (kept != nullptr) g_object_unref(kept);
  if (surface == nullptr) fail(kept != nullptr ? "unsupported pixel layout" : "no memory to scale the image");
  return surface;
}

bool ImageDecoder::reachedEnd() const {
  if (!end_ || end_->ended()) return true;  // a GIF is checked by its frame
  // Rows reported while writing: closing the decoder may fill the missing ones with grey.
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader_);
  return end_->sequential() && pixbuf != nullptr && rowsDecoded_ >= gdk_pixbuf_get_height(pixbuf);
}

cairo_surface_t* ImageDecoder::decode(std::span<const std::uint8_t> bytes, Limits limits, std::string* error) {
  ImageDecoder decoder(limits);
  decoder.write(bytes);
  cairo_surface_t* surface = decoder.finish();
  if (error != nullptr) *error = decoder.error();
  return surface;
}

}  // namespace platform::net
