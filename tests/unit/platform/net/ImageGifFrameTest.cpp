#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Net/ImageDecoder.h"
#include "Platform/Net/ImageGifFrame.h"
#include "support/EncodedImages.h"

namespace otvtest {

using platform::net::ImageDecoder;
using platform::net::ImageGifFrame;
using GifStatus = ImageGifFrame::Status;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

constexpr std::size_t kScreenEnd = 25;      // twoFrameGif: header, screen, 4-colour table
constexpr std::size_t kFirstControl = 25;   // its first graphic control extension (8 bytes)
constexpr std::size_t kFirstImage = 33;     // its first image descriptor
constexpr std::size_t kFirstImageEnd = 51;  // just past the first image's data terminator

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
// An extension of `label` whose data is `count` sub-blocks of one byte each.
Bytes extension(std::uint8_t label, std::size_t count) {
  Bytes bytes = {0x21, label};
  for (std::size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), {1, 'x'});
  bytes.push_back(0);
  return bytes;
}
// The first image of twoFrameGif with its data cut into one-byte sub-blocks.
Bytes imageInOneByteBlocks(const Bytes& gif) {
  Bytes bytes = slice(gif, kFirstImage, kFirstImage + 11);  // descriptor and code size
  const Bytes data = slice(gif, kFirstImage + 12, kFirstImageEnd - 1);
  for (std::uint8_t byte : data) bytes.insert(bytes.end(), {1, byte});
  bytes.push_back(0);
  return bytes;
}

Bytes collected(const Bytes& bytes, std::size_t piece) {
  ImageGifFrame frame;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    frame.add(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
  }
  EXPECT_EQ(frame.status(), GifStatus::complete);
  return frame.take();
}

}  // namespace

TEST(ImageGifFrame, KeepsOnlyWhatTheFirstImageNeedsHoweverTheFileIsCut) {
  const Bytes gif = twoFrameGif();
  // What a decoder is handed: the screen, the control extension, the image, the trailer.
  const Bytes expected = join({slice(gif, 0, kFirstImageEnd), {0x3b}});
  EXPECT_EQ(collected(gif, gif.size()), expected);

  // Comments, an application extension, a second control extension (the last one applies), an
  // image cut into one-byte sub-blocks, and anything after the image: the same bytes come out.
  Bytes control = slice(gif, kFirstControl, kFirstImage);
  Bytes otherControl = control;
  otherControl[3] = 0x01;  // transparency on, index 0 (red)
  const Bytes noisy = join({slice(gif, 0, kScreenEnd),
                            extension(0xfe, 5000),
                            extension(0xff, 3),
                            control,
                            extension(0x01, 2),
                            otherControl,
                            imageInOneByteBlocks(gif),
                            {0x21, 0xfe, 0xff}});
  Bytes expectedNoisy =
      join({slice(gif, 0, kScreenEnd), otherControl, slice(gif, kFirstImage, kFirstImageEnd), {0x3b}});
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{255}, noisy.size()}) {
    EXPECT_EQ(collected(noisy, piece), expectedNoisy) << "in pieces of " << piece;
  }

  // Decoded, the transparent colour of the last control extension holds: red is see-through.
  std::string error;
  Surface surface(ImageDecoder::decode(noisy, ImageDecoder::Limits{}, &error), cairo_surface_destroy);
  ASSERT_TRUE(surface) << error;
  const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface.get()));
  EXPECT_EQ(row[0], 0u);
  EXPECT_EQ(row[3], 0xff0000ffu);
}

TEST(ImageGifFrame, PacksImageDataIntoFullSubBlocksAndReportsTheImageReach) {
  // A 4x2 image at (2, 3) whose data is 600 bytes in sub-blocks of 100: packed as 255 + 255 + 90.
  Bytes gif = slice(twoFrameGif(), 0, kScreenEnd);
  gif.insert(gif.end(), {0x2c, 2, 0, 3, 0, 4, 0, 2, 0, 0, 2});
  for (int block = 0; block < 6; ++block) {
    gif.push_back(100);
    gif.insert(gif.end(), 100, std::uint8_t(block));
  }
  gif.push_back(0);
  ImageGifFrame frame;
  EXPECT_EQ(frame.add(std::span(gif).first(kScreenEnd + 10)), GifStatus::needMore);
  ASSERT_TRUE(frame.reach());
  EXPECT_EQ(frame.reach()->right, 6);
  EXPECT_EQ(frame.reach()->bottom, 5);
  EXPECT_EQ(frame.add(std::span(gif).subspan(kScreenEnd + 10)), GifStatus::complete);
  const Bytes& out = frame.bytes();
  const std::size_t data = kScreenEnd + 11;
  ASSERT_EQ(out.size(), data + 1 + 255 + 1 + 255 + 1 + 90 + 2);
  EXPECT_EQ(out[data], 255);
  EXPECT_EQ(out[data + 256], 255);
  EXPECT_EQ(out[data + 512], 90);
  EXPECT_EQ(out[data + 1 + 100], 1) << "the payload runs on across the old sub-blocks";
  EXPECT_EQ(out[out.size() - 2], 0);
  EXPECT_EQ(out.back(), 0x3b);
}

TEST(ImageGifFrame, AFileWithoutAnImageIsMalformed) {
  const Bytes gif = twoFrameGif();
  for (const Bytes& bytes : {join({slice(gif, 0, kScreenEnd), {0x3b}}), join({slice(gif, 0, kScreenEnd), {0x00}}),
                             join({slice(gif, 0, kScreenEnd), extension(0xfe, 2), {0x99}})}) {
    ImageGifFrame frame;
    EXPECT_EQ(frame.add(bytes), GifStatus::malformed);
    EXPECT_EQ(frame.add(gif), GifStatus::malformed) << "later bytes are ignored";
  }
}

}  // namespace otvtest
