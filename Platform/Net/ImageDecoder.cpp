#include "Platform/Net/ImageDecoder.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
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

// Where the first image of a GIF ends (just after its image data) and how far right and down
// it reaches on the logical screen (known once its descriptor is in, before its data).
struct GifFrame {
  ImageHeader::Status status = ImageHeader::Status::needMore;
  std::size_t end = 0;
  std::int64_t right = 0;
  std::int64_t bottom = 0;
};

GifFrame findFirstGifFrame(std::span<const std::uint8_t> b) {
  GifFrame frame;
  auto colorTableSize = [](std::uint8_t packed) -> std::size_t {
    return (packed & 0x80) != 0 ? 3u << ((packed & 0x07) + 1) : 0;
  };
  // Skips data sub-blocks (a size byte, then that many bytes, until a zero size).
  auto skipSubBlocks = [&](std::size_t& at) {
    while (at < b.size()) {
      if (b[at] == 0) {
        ++at;
        return true;
      }
      at += 1 + std::size_t{b[at]};
    }
    return false;
  };
  if (b.size() < 13) return frame;
  std::size_t at = 13 + colorTableSize(b[10]);
  while (at < b.size()) {
    const std::uint8_t introducer = b[at];
    if (introducer == 0x21) {  // extension: label, then sub-blocks
      at += 2;
      if (!skipSubBlocks(at)) return frame;
    } else if (introducer == 0x2c) {  // image descriptor
      if (at + 10 > b.size()) return frame;
      const std::int64_t left = b[at + 1] | (b[at + 2] << 8), top = b[at + 3] | (b[at + 4] << 8);
      const std::int64_t width = b[at + 5] | (b[at + 6] << 8), height = b[at + 7] | (b[at + 8] << 8);
      frame.right = left + width;
      frame.bottom = top + height;
      at += 10 + colorTableSize(b[at + 9]) + 1;  // local colour table, LZW code size
      if (!skipSubBlocks(at)) return frame;
      frame.status = ImageHeader::Status::complete;
      frame.end = at;
      return frame;
    } else {  // the trailer before any image, or a stray byte
      frame.status = ImageHeader::Status::unsupported;
      return frame;
    }
  }
  return frame;
}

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
    if (header_->format == ImageHeader::Format::gif) return collectGif(bytes);
    end_->add(bytes);
    return feedLoader(bytes);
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
  GError* gerror = nullptr;
  loader_ = gdk_pixbuf_loader_new_with_type(ImageHeader::loaderType(header.format), &gerror);
  if (loader_ == nullptr) {
    std::string reason = gerror != nullptr ? gerror->message : "no decoder";
    g_clear_error(&gerror);
    return fail(reason);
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
  std::vector<std::uint8_t> buffered = std::move(headerBytes_);
  headerBytes_.clear();
  if (header.format == ImageHeader::Format::gif) return collectGif(buffered);
  end_.emplace(header.format);
  end_->add(buffered);
  return feedLoader(buffered);
}

bool ImageDecoder::collectGif(std::span<const std::uint8_t> bytes) {
  if (gifFrameComplete_) return true;
  gifBytes_.insert(gifBytes_.end(), bytes.begin(), bytes.end());
  const GifFrame frame = findFirstGifFrame(gifBytes_);
  if (frame.status == ImageHeader::Status::unsupported) return fail("malformed GIF");
  if (!withinLimits(frame.right, frame.bottom)) {
    return fail("GIF frame reaching " + std::to_string(frame.right) + "x" + std::to_string(frame.bottom) +
                " pixels is too large");
  }
  if (frame.status == ImageHeader::Status::needMore) return true;
  gifFrameComplete_ = true;
  gifBytes_.resize(frame.end);
  gifBytes_.push_back(0x3b);  // the trailer: the first frame is the whole image
  std::vector<std::uint8_t> firstFrame = std::move(gifBytes_);
  gifBytes_.clear();
  return feedLoader(firstFrame);
}

bool ImageDecoder::feedLoader(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return !refused_;
  GError* gerror = nullptr;
  bool written = gdk_pixbuf_loader_write(loader_, bytes.data(), bytes.size(), &gerror);
  if (refused_) {
    g_clear_error(&gerror);
    return false;
  }
  if (!written) {
    std::string reason = gerror != nullptr ? gerror->message : "corrupt image";
    g_clear_error(&gerror);
    return fail(reason);
  }
  return true;
}

cairo_surface_t* ImageDecoder::finish() {
  if (refused_) return nullptr;
  if (!header_) {
    fail(headerBytes_.empty() ? "no image data" : "image data ends inside its header");
    return nullptr;
  }
  if (header_->format == ImageHeader::Format::gif && !gifFrameComplete_) {
    fail("image data ends inside the first frame");
    return nullptr;
  }
  if (!reachedEnd()) {
    fail("image data ends before the image does");
    return nullptr;
  }
  GError* gerror = nullptr;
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
  cairo_surface_t* surface = surfaceFromPixbuf(pixbuf);
  if (surface == nullptr) fail("unsupported pixel layout");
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
