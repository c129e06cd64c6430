#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <string>
#include <vector>

// Small encoded images for the image loader's tests, made in-process (header-only: the test
// programs link gdk-pixbuf, the support library does not).
namespace testimages {

/// A 4x2 image: left half opaque red, right half opaque blue, encoded as "png" or "jpeg".
inline std::vector<std::uint8_t> redBlue(const std::string& type) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 2);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      guchar* p = pixels + y * stride + x * 3;
      p[0] = x < 2 ? 255 : 0;
      p[1] = 0;
      p[2] = x < 2 ? 0 : 255;
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  if (type == "jpeg") {
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "100", nullptr);
  } else {
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type.c_str(), nullptr, nullptr);
  }
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

/// A width x height image of busy, deterministic colours (so that it compresses into many
/// bytes), encoded as "png" or "jpeg".
inline std::vector<std::uint8_t> busy(const std::string& type, int width, int height) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  std::uint32_t state = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width * 3; ++x) {
      state = state * 1103515245u + 12345u;
      pixels[y * stride + x] = static_cast<guchar>(state >> 24);
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type.c_str(), nullptr, nullptr);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

/// A two-frame 4x2 GIF: the first frame red and blue like `redBlue`, the second all green.
inline std::vector<std::uint8_t> twoFrameGif() {
  // Global palette red, blue, green, black; 3-bit LZW codes with a clear code every two pixels.
  return {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x02, 0x00, 0xf1, 0x00, 0x00, 0xff, 0x00, 0x00,
          0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00,
          0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x02, 0x05, 0x04, 0x98, 0x10,
          0x60, 0x52, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00,
          0x04, 0x00, 0x02, 0x00, 0x00, 0x02, 0x05, 0x94, 0x28, 0x51, 0xa2, 0x54, 0x00, 0x3b};
}

/// The 24-byte start of a PNG whose header claims width x height pixels.
inline std::vector<std::uint8_t> pngHeader(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  return bytes;
}

}  // namespace testimages
