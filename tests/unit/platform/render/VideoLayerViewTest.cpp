/*
 * Tests VideoLayerView's two ways of taking a frame. showFrame takes a VideoFrame that points into
 * a caller's buffer and carries a shared owner for it. pushFrame is given raw bytes and copies
 * them. Each test keeps a weak_ptr to the buffer to see whether the view still holds the owner. It
 * also compares frameSurface's data pointer with the buffer to see whether the pixels are read
 * where they lie or copied.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Platform/Render/VideoLayerView.h"

namespace otvtest {

using platform::render::VideoFrame;
using platform::render::VideoLayerView;

namespace {

// A decoded picture owned by a shared buffer: every pixel (blue, green, red, x) = `shade`, rows
// `stride` bytes apart, the pixels starting `offset` bytes into the buffer.
struct OwnedFrame {
  // The shared buffer. frame.owner holds it too, so the frame keeps the bytes alive on its own.
  std::shared_ptr<std::vector<std::uint8_t>> bytes;
  VideoFrame frame;
};

// The buffer holds offset + stride * height zeroed bytes, and only the first width * 4 bytes of
// each row get the shade. For example, 16, 9, 64 gives 576 bytes that are all the shade, while a
// stride of 66 leaves 2 zero bytes at the end of each row.
OwnedFrame ownedFrame(int width, int height, std::size_t stride, std::uint8_t shade, std::size_t offset = 0) {
  OwnedFrame made;
  made.bytes = std::make_shared<std::vector<std::uint8_t>>(offset + stride * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y)
    std::memset(made.bytes->data() + offset + y * stride, shade, static_cast<std::size_t>(width) * 4);
  made.frame.width = width;
  made.frame.height = height;
  made.frame.stride = stride;
  made.frame.bgrx = made.bytes->data() + offset;
  made.frame.owner = made.bytes;
  return made;
}

// Null when the view shows no frame, so tests can compare the result against nothing shown.
const unsigned char* shownPixels(const VideoLayerView& view) {
  return view.frameSurface() ? cairo_image_surface_get_data(view.frameSurface()) : nullptr;
}

// Reads the shown surface's first byte. Called only while a frame is shown.
std::uint8_t firstByte(const VideoLayerView& view) { return *shownPixels(view); }

}  // namespace

TEST(VideoLayerViewTest, ShowsAFrameWhereItLiesAndHoldsItsOwnerUntilItIsReplaced) {
  auto view = std::make_unique<VideoLayerView>();
  auto first = ownedFrame(16, 9, 64, 0x11);
  std::weak_ptr<std::vector<std::uint8_t>> firstBytes = first.bytes;
  const std::uint8_t* firstPixels = first.frame.bgrx;
  EXPECT_TRUE(view->showFrame(std::move(first.frame)));
  // Dropping the test's reference leaves the view's owner as the only thing keeping the bytes
  // alive.
  first.bytes.reset();
  EXPECT_EQ(shownPixels(*view), firstPixels) << "no copy";
  EXPECT_FALSE(firstBytes.expired()) << "the view holds the frame it shows";

  // A frame refused keeps the one shown and lets its own owner go.
  auto refused = ownedFrame(16, 9, 64, 0x22);
  std::weak_ptr<std::vector<std::uint8_t>> refusedBytes = refused.bytes;
  // Too wide, so the frame is refused. Refusing it must not keep its owner.
  refused.frame.width = VideoLayerView::kMaxFrameSide + 1;
  EXPECT_FALSE(view->showFrame(std::move(refused.frame)));
  refused.bytes.reset();
  EXPECT_TRUE(refusedBytes.expired());
  EXPECT_EQ(shownPixels(*view), firstPixels);

  // The next frame, a copied one, a clear and the view's end each let the shown frame go.
  auto second = ownedFrame(16, 9, 64, 0x33);
  std::weak_ptr<std::vector<std::uint8_t>> secondBytes = second.bytes;
  EXPECT_TRUE(view->showFrame(std::move(second.frame)));
  second.bytes.reset();
  EXPECT_TRUE(firstBytes.expired());
  EXPECT_EQ(firstByte(*view), 0x33);

  std::vector<std::uint8_t> copied(64 * 9, 0x44);
  EXPECT_TRUE(view->pushFrame(16, 9, 64, copied.data()));
  EXPECT_TRUE(secondBytes.expired());
  EXPECT_EQ(firstByte(*view), 0x44);

  auto third = ownedFrame(16, 9, 64, 0x55);
  std::weak_ptr<std::vector<std::uint8_t>> thirdBytes = third.bytes;
  EXPECT_TRUE(view->showFrame(std::move(third.frame)));
  third.bytes.reset();
  view->clearFrame();
  // After clearFrame, the owner is released and frameSurface returns null.
  EXPECT_TRUE(thirdBytes.expired());
  EXPECT_EQ(view->frameSurface(), nullptr);

  auto last = ownedFrame(16, 9, 64, 0x66);
  std::weak_ptr<std::vector<std::uint8_t>> lastBytes = last.bytes;
  EXPECT_TRUE(view->showFrame(std::move(last.frame)));
  last.bytes.reset();
  // Destroying the view is the last thing that releases the shown frame's owner.
  view.reset();
  EXPECT_TRUE(lastBytes.expired());
}

TEST(VideoLayerViewTest, ACopiedFrameAfterABorrowedOneNeverWritesIntoTheBorrowedBytes) {
  VideoLayerView view;
  auto borrowed = ownedFrame(16, 9, 64, 0x11);
  auto held = borrowed.bytes;  // the decoder's buffer, still in use elsewhere
  // Passed by copy, so both held and the view own the buffer. pushFrame must then write into a
  // fresh surface instead of reusing these bytes.
  EXPECT_TRUE(view.showFrame(borrowed.frame));
  std::vector<std::uint8_t> copied(64 * 9, 0x77);
  EXPECT_TRUE(view.pushFrame(16, 9, 64, copied.data()));
  EXPECT_EQ(firstByte(view), 0x77);
  EXPECT_NE(shownPixels(view), held->data());
  // The only allowed values are the original shade and zero.
  for (std::uint8_t byte : *held) ASSERT_TRUE(byte == 0x11 || byte == 0) << "the borrowed buffer was written";
}

TEST(VideoLayerViewTest, FramesCairoCannotReadWhereTheyLieAreCopied) {
  struct Case {
    const char* what;
    std::size_t stride;
    std::size_t offset;
  } cases[] = {{"stride not a multiple of 4", 66, 0}, {"pixels not 4-byte aligned", 64, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VideoLayerView view;
    auto frame = ownedFrame(16, 9, c.stride, 0x5a, c.offset);
    std::weak_ptr<std::vector<std::uint8_t>> bytes = frame.bytes;
    EXPECT_TRUE(view.showFrame(std::move(frame.frame)));
    frame.bytes.reset();
    EXPECT_TRUE(bytes.expired()) << "copied, so not held";
    ASSERT_NE(view.frameSurface(), nullptr);
    // Rows are checked at the surface's own stride, which need not match the frame's 66 bytes.
    const int stride = cairo_image_surface_get_stride(view.frameSurface());
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 16 * 4; ++x) ASSERT_EQ(shownPixels(view)[y * stride + x], 0x5a) << x << "," << y;
  }
}

}  // namespace otvtest
