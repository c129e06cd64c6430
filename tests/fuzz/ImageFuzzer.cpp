// Encoded images as they download: the header reader, then the decoder fed in pieces. The first
// input byte picks the piece size, so one image meets many ways of being split.
#include <cairo.h>

#include <algorithm>
#include <span>

#include "FuzzSupport.h"
#include "Platform/Net/ImageDecoder.h"
#include "Platform/Net/ImageHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using platform::net::ImageDecoder;
  using platform::net::ImageHeader;
  if (size == 0) return 0;
  const std::size_t piece = std::size_t{data[0]} * 4 + 1;
  const std::span<const std::uint8_t> image(data + 1, size - 1);

  const ImageHeader header = ImageHeader::read(image);
  if (header.status == ImageHeader::Status::complete) otvfuzz::require(header.width > 0 && header.height > 0);

  // Small limits keep every run fast; the checks are the same as for the real ones.
  ImageDecoder decoder(ImageDecoder::Limits{512, 256 * 256});
  for (std::size_t at = 0; at < image.size(); at += piece) {
    if (!decoder.write(image.subspan(at, std::min(piece, image.size() - at)))) break;
  }
  cairo_surface_t* surface = decoder.finish();
  otvfuzz::require((surface == nullptr) != decoder.error().empty());
  if (surface != nullptr) {
    otvfuzz::require(cairo_image_surface_get_width(surface) <= 512 && cairo_image_surface_get_height(surface) <= 512);
    cairo_surface_destroy(surface);
  }
  return 0;
}
