#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Net/ImageDecodeQueue.h"
#include "Platform/Net/NetworkImageLoader.h"
#include "Platform/Render/Renderer.h"
#include "Platform/Runtime/Service.h"
#include "Platform/UI/ImageView.h"
#include "support/EncodedImages.h"
#include "unit/sdk/hostile/HostileInputFixture.h"

namespace otvtest {
namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::net::ImageDecodeQueue;
using platform::net::ImageDownloader;
using platform::net::NetworkImageLoader;

const std::string kPictureOverlays = "channels/c1/overlays/";

// Under AddressSanitizer freed memory is held back, so growth is only printed there.
constexpr bool kFreedMemoryReturns = !kUnderAddressSanitizer;
// What the picture downloader hands on in one turn of the loop.
constexpr std::size_t kPiece = 64 * 1024;

/// A GIF whose first frame (twoFrameGif's) follows `bytes` of one-byte comment sub-blocks.
Bytes gifAfterComments(std::size_t bytes) {
  const Bytes gif = twoFrameGif();
  Bytes out(gif.begin(), gif.begin() + 25);  // header, screen, colour table
  out.reserve(bytes + 64);
  out.insert(out.end(), {0x21, 0xfe});
  for (std::size_t i = 0; i < bytes / 2; ++i) out.insert(out.end(), {1, 'x'});
  out.push_back(0);
  out.insert(out.end(), gif.begin() + 25, gif.end());
  return out;
}

/// A PNG of `side` x `side` pixels of one colour: a few dozen kilobytes that decode to megabytes.
Bytes flatPng(int side) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, side, side);
  gdk_pixbuf_fill(pixbuf, 0x3080c0ff);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, "compression", "9", nullptr);
  Bytes bytes(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

// Pictures reach the overlays through the real image loader (its decoding on its worker) from a
// downloader that hands each picture on in the pieces and turns the network would: every row shows
// overlays whose pictures are hostile, and no step holds the host's loop past the budget, while
// the memory the pictures take stays within the loader's budgets.
class HostilePicturesTest : public OverlayFeedFixture {
 protected:
  /// Serves each download the bytes the test gave its URL.
  class ServingDownloader final : public ImageDownloader {
   public:
    struct Started final : Download {
      std::string url;
      Handlers handlers;
      bool cancelled = false;
      void cancel() override { cancelled = true; }
    };
    std::shared_ptr<Download> start(const std::string& url, std::int64_t, Handlers handlers) override {
      auto download = std::make_shared<Started>();
      download->url = url;
      download->handlers = std::move(handlers);
      started.push_back(download);
      return download;
    }
    std::vector<std::shared_ptr<Started>> started;
  };

  struct Peaks {
    std::size_t heldBytes = 0;
    std::size_t residentGrowth = 0;
  };

  void SetUp() override {
    OverlayFeedFixture::SetUp();
    realLoader_.emplace(platform::net::ImageLoader::service(), loader);
  }
  void TearDown() override {
    realLoader_.reset();
    OverlayFeedFixture::TearDown();
  }

  /// Runs `step` as one turn of the host's loop, then notes what the pictures hold.
  void turn(LongestStep& clock, Peaks& peaks, std::size_t residentBefore, const std::function<void()>& step) {
    clock.measure(step);
    peaks.heldBytes = std::max(peaks.heldBytes, loader->heldBytes());
    const std::size_t resident = residentBytes();
    peaks.residentGrowth = std::max(peaks.residentGrowth, resident > residentBefore ? resident - residentBefore : 0);
  }

  /// Shows `count` image overlays whose pictures are `picture`, each at its own address; serves
  /// the pictures piece by piece, lets the decoding come back and draws. Returns how many
  /// overlays show their picture.
  int showPictures(int count, const Bytes& picture, LongestStep& clock, Peaks& peaks) {
    const std::size_t before = residentBytes();
    downloader->started.clear();
    for (int i = 0; i < count; ++i) {
      env.databaseServer().set(kPictureOverlays + "p" + std::to_string(i),
                               imageOverlayJson("p" + std::to_string(i)).dump());
    }
    turn(clock, peaks, before, [&] { settle(); });
    turn(clock, peaks, before, [&] { env.loop().advance(1.0); });
    for (const auto& download : downloader->started) {
      bool more = true;
      for (std::size_t at = 0; more && at < picture.size() && !download->cancelled; at += kPiece) {
        turn(clock, peaks, before, [&] {
          more = download->handlers.chunk(std::span(picture).subspan(at, std::min(kPiece, picture.size() - at)));
        });
      }
      if (more && !download->cancelled) turn(clock, peaks, before, [&] { download->handlers.done(std::nullopt); });
      // The worker decodes meanwhile; its pictures come back on the loop's next turns.
      decoding->waitUntilIdle();
      turn(clock, peaks, before, [&] { settle(); });
    }
    turn(clock, peaks, before, [&] {
      container->layoutIfNeeded();
      EXPECT_TRUE(platform::render::Renderer::render(*container, 640, 360));
    });
    int shown = 0;
    countPictures(*container, shown);
    return shown;
  }
  void removePictures(int count) {
    for (int i = 0; i < count; ++i) env.databaseServer().set(kPictureOverlays + "p" + std::to_string(i), "null");
    settle();
    env.loop().advance(1.0);
    loader->clearCache();
  }
  static void countPictures(const platform::ui::View& view, int& shown) {
    if (const auto* image = dynamic_cast<const platform::ui::ImageView*>(&view); image && image->image()) ++shown;
    for (const auto& subview : view.subviews()) countPictures(*subview, shown);
  }

  /// The loader's own limits, but for a smaller budget for the pictures held, which forty
  /// pictures pass.
  NetworkImageLoader::Limits limits = [] {
    NetworkImageLoader::Limits limits;
    limits.heldBytes = 32 << 20;
    return limits;
  }();
  std::shared_ptr<ServingDownloader> downloader = std::make_shared<ServingDownloader>();
  std::shared_ptr<ImageDecodeQueue> decoding = std::make_shared<ImageDecodeQueue>(ImageDecodeQueue::HandBack::onWait);
  std::shared_ptr<NetworkImageLoader> loader = std::make_shared<NetworkImageLoader>(downloader, limits, decoding);

 private:
  std::optional<platform::runtime::ScopedService<platform::net::ImageLoader>> realLoader_;
};

TEST_F(HostilePicturesTest, HostilePicturesLeaveTheLoopFreeAndTheirMemoryBounded) {
  struct Row {
    std::string what;
    int overlays;
    Bytes picture;
    /// Overlays that must show their picture (the rest are refused with a console line).
    int shownAtLeast;
  };
  const Bytes square4096 = flatPng(4096);
  const Bytes square1024 = flatPng(1024);
  const std::vector<Row> rows = {
      {"GIF, first frame after 2 MiB of one-byte comment sub-blocks", 1, gifAfterComments(2 << 20), 1},
      {"GIF, first frame after 15 MB of one-byte comment sub-blocks", 1, gifAfterComments(15'000'000), 1},
      {"PNG of 4096x4096 in " + std::to_string(square4096.size() / 1024) + " KiB", 1, square4096, 1},
      {"PNG of 4096x4096 in two overlays", 2, square4096, 2},
      // Forty pictures of 4 MiB each: more than the pictures held may take, so most are refused.
      {"forty overlays, forty PNGs of 1024x1024 in " + std::to_string(square1024.size() / 1024) + " KiB", 40,
       square1024, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LongestStep clock;
    Peaks peaks;
    const int shown = showPictures(row.overlays, row.picture, clock, peaks);
    EXPECT_GE(shown, row.shownAtLeast);
    const auto refusals = std::count_if(log.lines().begin(), log.lines().end(), [](const std::string& line) {
      return line.rfind("Image loader: refused", 0) == 0;
    });
    EXPECT_EQ(shown + refusals, row.overlays) << "every picture shown, or refused with a console line";
    EXPECT_LE(peaks.heldBytes, limits.heldBytes);
    // The process grows by the pictures held and little more: the decoding's own memory is gone
    // once a picture is in. The address sanitizer holds freed memory back for a while, so there
    // the growth is only printed.
    if (kFreedMemoryReturns) {
      EXPECT_LE(peaks.residentGrowth, limits.heldBytes + (32u << 20));
    }
    std::printf("[ hostile  ] %-64.64s pictures held at most %5.1f MiB, resident growth %6.1f MiB, %d/%d shown\n",
                row.what.c_str(), double(peaks.heldBytes) / (1 << 20), double(peaks.residentGrowth) / (1 << 20), shown,
                row.overlays);
    reportLongestStep(row.what, clock);
    removePictures(row.overlays);
    log.clear();
  }
}

}  // namespace
}  // namespace otvtest
