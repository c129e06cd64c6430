/*
 * Tests the image pipeline from raw bytes to cairo surfaces. ImageHeader reads format and size
 * from a prefix and answers needMore until the size is in. ImageDecoder takes bytes through write
 * and finish, refusing oversized images as soon as the header shows their size. It decodes only
 * the first GIF frame and scales images larger than the kept size down. ImageEndScanner reports
 * whether a JPEG reached its end marker and whether it is sequential. The fixture images come from
 * support/EncodedImages.h.
 */
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/EncodedImages.h"
#include "Platform/Net/ImageDecoder.h"
#include "Platform/Net/ImageEndScanner.h"
#include "Platform/Net/ImageHeader.h"

namespace otvtest {

using platform::net::ImageDecoder;
using platform::net::ImageHeader;
using Format = ImageHeader::Format;
using Status = ImageHeader::Status;

namespace {

// Reads one pixel as a native-endian 32-bit value, 0xAARRGGBB for CAIRO_FORMAT_ARGB32; the stride
// is in bytes, so the row start is computed in bytes before the cast. Only valid for ARGB32
// surfaces.
std::uint32_t pixel(cairo_surface_t* surface, int x, int y) {
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  return reinterpret_cast<const std::uint32_t*>(row)[x];
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// Wraps the one-shot decode so the surface is destroyed with cairo_surface_destroy; a failed
// decode gives an empty pointer.
Surface decode(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr) {
  return Surface(ImageDecoder::decode(bytes, ImageDecoder::Limits{}, error), cairo_surface_destroy);
}

// Feeds `bytes` in pieces of `piece` bytes (0: all at once) and finishes.
Surface decodeInPieces(const std::vector<std::uint8_t>& bytes, std::size_t piece, std::string* error) {
  ImageDecoder decoder(ImageDecoder::Limits{});
  // A piece of 0 becomes one write of everything; with empty input the loop never writes and only
  // finish runs. `error` must not be null.
  const std::size_t step = piece == 0 ? bytes.size() : piece;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    // The min trims the last piece, e.g. 10 bytes in pieces of 4 are written as 4, 4, 2.
    decoder.write(std::span(bytes).subspan(at, std::min(step, bytes.size() - at)));
  }
  Surface surface(decoder.finish(), cairo_surface_destroy);
  *error = decoder.error();
  return surface;
}

// `size` must not exceed bytes.size().
std::vector<std::uint8_t> prefix(const std::vector<std::uint8_t>& bytes, std::size_t size) {
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)};
}

}  // namespace

TEST(ImageHeader, ReadsFormatAndSizeAndAsksForMoreOnEveryShorterPrefix) {
  std::vector<std::uint8_t> jpegWithExtraSegment = {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0x00, 0x00,  // APP0
                                                    0xff, 0xc2, 0x00, 0x0b, 0x08, 0x01, 0x2c, 0x02, 0x80};
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    Format format;
    std::int64_t width, height;
  } cases[] = {
      {"png", redBlue("png"), Format::png, 4, 2},
      {"huge png", pngHeader(100000, 70000), Format::png, 100000, 70000},
      {"jpeg", redBlue("jpeg"), Format::jpeg, 4, 2},
      {"progressive jpeg after a segment", jpegWithExtraSegment, Format::jpeg, 640, 300},
      {"gif", twoFrameGif(), Format::gif, 4, 2},
  };
  for (const Case& c : cases) {
    // Reading a header applies no size limit: the 100000x70000 PNG header is complete here, while
    // limits belong to ImageDecoder.
    ImageHeader header = ImageHeader::read(c.bytes);
    EXPECT_EQ(header.status, Status::complete) << c.name;
    EXPECT_EQ(header.format, c.format) << c.name;
    EXPECT_EQ(header.width, c.width) << c.name;
    EXPECT_EQ(header.height, c.height) << c.name;
    // Until the size is in, the answer is "more", never a refusal.
    for (std::size_t n = 0; n < c.bytes.size(); ++n) {
      // Every prefix shorter than the first complete one must say needMore, so a streaming caller
      // never refuses an image only because its bytes arrive slowly.
      ImageHeader partial = ImageHeader::read(std::span(c.bytes).first(n));
      if (partial.status == Status::complete) break;
      ASSERT_EQ(partial.status, Status::needMore) << c.name << " prefix " << n;
    }
  }
}

TEST(ImageHeader, RefusesOtherFormatsAndMalformedHeaders) {
  std::vector<std::vector<std::uint8_t>> refused = {
      {'<', 's', 'v', 'g'},
      {'B', 'M', 0, 0, 0, 0},                                      // BMP
      {'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0},                  // unknown GIF version
      {'G', 'I', 'F', '8', '9', 'a', 0, 0, 1, 0},                  // zero width
      pngHeader(0, 10),                                // zero width
      pngHeader(0x80000000u, 1),                       // width beyond 2^31 - 1
      {0xff, 0xd8, 0xff, 0xda, 0x00, 0x02},                        // scan before any frame header
      {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x01},                        // segment length below 2
      {0xff, 0xd8, 0x00, 0x00},                                    // no marker
  };
  std::vector<std::uint8_t> wrongChunk = pngHeader(4, 4);
  // Byte 12 starts the first chunk's type, after the 8-byte signature and 4-byte length, so this
  // header names a chunk other than the one expected.
  wrongChunk[12] = 'X';
  refused.push_back(wrongChunk);
  for (const auto& bytes : refused) {
    // The bytes are printed as text so a failing case can be told apart.
    EXPECT_EQ(ImageHeader::read(bytes).status, Status::unsupported) << std::string(bytes.begin(), bytes.end());
  }
}

TEST(ImageDecoder, DecodesPngJpegAndTheFirstGifFrameToPremultipliedArgb) {
  for (const auto& [name, bytes] : {std::pair{"png", redBlue("png")},
                                    std::pair{"jpeg", redBlue("jpeg")},
                                    std::pair{"gif", twoFrameGif()}}) {
    std::string error;
    Surface surface = decode(bytes, &error);
    ASSERT_TRUE(surface) << name << ": " << error;
    EXPECT_EQ(cairo_image_surface_get_format(surface.get()), CAIRO_FORMAT_ARGB32) << name;
    EXPECT_EQ(cairo_image_surface_get_width(surface.get()), 4) << name;
    EXPECT_EQ(cairo_image_surface_get_height(surface.get()), 2) << name;
    // JPEG is lossy: compare channels with a tolerance.
    auto near = [](std::uint32_t argb, std::uint32_t expected) {
      for (int shift : {0, 8, 16, 24}) {
        int a = static_cast<int>((argb >> shift) & 0xff), b = static_cast<int>((expected >> shift) & 0xff);
        if (std::abs(a - b) > 40) return false;
      }
      return true;
    };
    // Expects opaque red at the top-left corner and opaque blue at the bottom-right of the 4x2
    // image.
    EXPECT_PRED2(near, pixel(surface.get(), 0, 0), 0xffff0000u) << name;
    EXPECT_PRED2(near, pixel(surface.get(), 3, 1), 0xff0000ffu) << name;
  }
}

TEST(ImageDecoder, PremultipliesTranslucentPixels) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 1, 1);
  guchar* p = gdk_pixbuf_get_pixels(pixbuf);
  p[0] = 255, p[1] = 128, p[2] = 0, p[3] = 128;
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  g_free(buffer);
  Surface surface = decode(bytes);
  ASSERT_TRUE(surface);
  // Alpha 128 scales each channel by 128/255: red 255 becomes 0x80, green 128 becomes about 64,
  // 0x40, blue stays 0, giving 0x80804000.
  EXPECT_EQ(pixel(surface.get(), 0, 0), 0x80804000u);
}

TEST(ImageDecoder, RefusesAnOversizedImageFromItsHeaderBeforeAnyPixelData) {
  struct Case {
    std::uint32_t width, height;
    bool accepted;
  } cases[] = {{8192, 2048, true}, {8193, 1, false}, {1, 8193, false}, {4096, 4097, false}};
  for (const Case& c : cases) {
    ImageDecoder decoder(ImageDecoder::Limits{});
    // Only the 24 header bytes: a refusal must come now, not after the body.
    EXPECT_EQ(decoder.write(pngHeader(c.width, c.height)), c.accepted) << c.width << "x" << c.height;
    if (!c.accepted) {
      EXPECT_NE(decoder.error().find("too large"), std::string::npos);
      // A refusal sticks: later writes are refused and finish gives no surface.
      EXPECT_FALSE(decoder.write(std::vector<std::uint8_t>{0}));
      EXPECT_EQ(decoder.finish(), nullptr);
    }
  }
}

TEST(ImageDecoder, FailsOnGarbageTruncationAndEmptyData) {
  std::vector<std::uint8_t> png = redBlue("png");
  std::vector<std::uint8_t> truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  std::vector<std::uint8_t> corrupt = png;
  // Everything from byte 33 on is overwritten, leaving the start of the file intact so the failure
  // comes later in decoding.
  for (std::size_t i = 33; i < corrupt.size(); ++i) corrupt[i] = 0x5a;
  for (const auto& [name, bytes] : {std::pair{"text", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}},
                                    std::pair{"truncated", truncated}, std::pair{"corrupt", corrupt},
                                    std::pair{"empty", std::vector<std::uint8_t>{}},
                                    std::pair{"header only", std::vector<std::uint8_t>{0x89, 'P', 'N'}}}) {
    std::string error;
    EXPECT_FALSE(decode(bytes, &error)) << name;
    // Each failure must also explain itself in `error`.
    EXPECT_FALSE(error.empty()) << name;
  }
}

TEST(ImageDecoder, GivesTheSameImageFedByteByByte) {
  std::vector<std::uint8_t> gif = twoFrameGif();
  ImageDecoder decoder(ImageDecoder::Limits{});
  // One-byte writes test that no parser state is lost between calls; every write must be accepted.
  for (std::uint8_t byte : gif) ASSERT_TRUE(decoder.write(std::span(&byte, 1)));
  Surface surface(decoder.finish(), cairo_surface_destroy);
  ASSERT_TRUE(surface) << decoder.error();
  EXPECT_EQ(pixel(surface.get(), 1, 0), 0xffff0000u);
  EXPECT_EQ(pixel(surface.get(), 2, 1), 0xff0000ffu);
}

TEST(ImageDecoder, DecodesOnlyTheFirstGifFrameAndChecksItsOwnSize) {
  const std::vector<std::uint8_t> gif = twoFrameGif();
  // Checked first so a change to the fixture fails here clearly rather than corrupting unrelated
  // bytes.
  constexpr std::size_t kFirstDescriptor = 33, kSecondDescriptor = 59;  // offsets of the 0x2c bytes
  ASSERT_EQ(gif[kFirstDescriptor], 0x2c);
  ASSERT_EQ(gif[kSecondDescriptor], 0x2c);
  auto withFrameSize = [&](std::size_t descriptor, std::uint16_t width, std::uint16_t height) {
    std::vector<std::uint8_t> bytes = gif;
    // A GIF image descriptor holds left, top, width and height as little-endian 16-bit values
    // after its 0x2c byte, so width sits at +5..+6 and height at +7..+8.
    bytes[descriptor + 5] = std::uint8_t(width), bytes[descriptor + 6] = std::uint8_t(width >> 8);
    bytes[descriptor + 7] = std::uint8_t(height), bytes[descriptor + 8] = std::uint8_t(height >> 8);
    return bytes;
  };

  // A first frame far larger than the screen is refused from its descriptor, before its data.
  ImageDecoder huge(ImageDecoder::Limits{});
  std::vector<std::uint8_t> hugeFirst = withFrameSize(kFirstDescriptor, 60000, 60000);
  // Only the 10-byte descriptor is written, none of the image data, so the refusal has to come
  // from the descriptor alone.
  EXPECT_FALSE(huge.write(std::span(hugeFirst).first(kFirstDescriptor + 10)));
  EXPECT_NE(huge.error().find("too large"), std::string::npos) << huge.error();

  // Whatever follows the first frame is never decoded: a giant or broken second frame is harmless.
  std::vector<std::uint8_t> brokenTail = withFrameSize(kSecondDescriptor, 65535, 65535);
  // Garbage goes in before the final byte, so the file still ends as before but its second frame
  // is broken.
  brokenTail.insert(brokenTail.end() - 1, 200, 0xff);
  std::string error;
  Surface surface = decode(brokenTail, &error);
  ASSERT_TRUE(surface) << error;
  EXPECT_EQ(pixel(surface.get(), 0, 0), 0xffff0000u);

  // Data that ends inside the first frame decodes nothing.
  std::vector<std::uint8_t> cut(gif.begin(), gif.begin() + kFirstDescriptor + 13);
  EXPECT_FALSE(decode(cut, &error));
  EXPECT_NE(error.find("first frame"), std::string::npos) << error;
}

TEST(ImageDecoder, AcceptsAnImageOnlyWhenItEndedHoweverTheDataIsSplit) {
  const std::vector<std::uint8_t> png = busy("png", 64, 64);
  const std::vector<std::uint8_t> jpeg = busy("jpeg", 64, 64);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool accepted;
  } cases[] = {
      {"whole PNG", png, true},
      {"whole JPEG", jpeg, true},
      {"PNG cut in its image data", prefix(png, png.size() * 2 / 3), false},
      {"PNG cut just before its end chunk", prefix(png, png.size() - 12), true},  // every row is there
      {"JPEG cut in half", prefix(jpeg, jpeg.size() / 2), false},
      {"JPEG cut near its end", prefix(jpeg, jpeg.size() - 40), false},
      // The decoder reads ahead for the last rows and waits for bytes that never come.
      {"JPEG without its end marker", prefix(jpeg, jpeg.size() - 2), false},
  };
  for (const Case& c : cases) {
    // The outcome must not depend on how the bytes are split: whole, byte by byte, and at odd and
    // round sizes.
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{512}, std::size_t{4096}}) {
      std::string error;
      Surface surface = decodeInPieces(c.bytes, piece, &error);
      EXPECT_EQ(surface != nullptr, c.accepted) << c.name << " in pieces of " << piece << ": " << error;
      if (c.accepted && surface) {
        EXPECT_EQ(cairo_image_surface_get_height(surface.get()), 64) << c.name;
      } else if (!c.accepted) {
        // Every refusal must carry a reason.
        EXPECT_FALSE(error.empty()) << c.name << " in pieces of " << piece;
      }
    }
  }
}

TEST(ImageDecoder, ScalesAnImageLargerThanTheKeptSizeDownKeepingItsAspect) {
  ImageDecoder::Limits limits;
  limits.keptWidth = 100;
  limits.keptHeight = 60;
  struct Case {
    const char* type;
    int width, height;
    int keptWidth, keptHeight;
  } cases[] = {
      {"png", 400, 100, 100, 25},  // too wide
      {"png", 90, 240, 23, 60},    // too tall
      {"jpeg", 300, 300, 60, 60},  // both
      {"png", 100, 60, 100, 60},   // just fits: kept as it is
  };
  for (const Case& c : cases) {
    std::string error;
    Surface surface(ImageDecoder::decode(busy(c.type, c.width, c.height), limits, &error), cairo_surface_destroy);
    ASSERT_TRUE(surface) << error;
    EXPECT_EQ(cairo_image_surface_get_width(surface.get()), c.keptWidth) << c.width << "x" << c.height;
    EXPECT_EQ(cairo_image_surface_get_height(surface.get()), c.keptHeight) << c.width << "x" << c.height;
  }
}

TEST(ImageEndScanner, FindsTheEndMarkerOutsideSegmentsAndScanDataOnly) {
  using platform::net::ImageEndScanner;
  using Bytes = std::vector<std::uint8_t>;
  const Bytes soi = {0xff, 0xd8}, eoi = {0xff, 0xd9};
  // The end marker inside this segment lies within its declared length, so it must not count as
  // the image end.
  const Bytes app1WithThumbnailEnd = {0xff, 0xe1, 0x00, 0x06, 0xff, 0xd9, 0xff, 0xd9};  // inside the segment
  const Bytes progressiveFrame = {0xff, 0xc2, 0x00, 0x03, 0x08};
  const Bytes baselineFrame = {0xff, 0xc0, 0x00, 0x03, 0x08};
  // Within scan data 0xff 0x00 is a stuffed byte and 0xff 0xd0 a restart marker; neither ends the
  // image.
  const Bytes scan = {0xff, 0xda, 0x00, 0x02, 0x12, 0xff, 0x00, 0x34, 0xff, 0xd0, 0x56};  // stuffed byte, restart
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    // `sequential` is true only once a baseline frame header has been seen; with no frame header
    // it stays false.
    bool ended, sequential;
  } cases[] = {
      {"baseline whole", join({soi, app1WithThumbnailEnd, baselineFrame, scan, eoi}), true, true},
      {"progressive whole", join({soi, progressiveFrame, scan, eoi}), true, false},
      {"ends in a segment holding an end marker", join({soi, app1WithThumbnailEnd}), false, false},
      {"ends in scan data", join({soi, baselineFrame, scan}), false, true},
      {"fill bytes before the end marker", join({soi, baselineFrame, scan, {0xff, 0xff}, eoi}), true, true},
  };
  for (const Case& c : cases) {
    // Pieces of 1 and 3 split markers and segment lengths across add calls, so the scanner must
    // carry state between calls.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, c.bytes.size()}) {
      ImageEndScanner scanner(Format::jpeg);
      for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
        scanner.add(std::span(c.bytes).subspan(at, std::min(piece, c.bytes.size() - at)));
      }
      EXPECT_EQ(scanner.ended(), c.ended) << c.name << " in pieces of " << piece;
      EXPECT_EQ(scanner.sequential(), c.sequential) << c.name << " in pieces of " << piece;
    }
  }
}
}  // namespace otvtest
