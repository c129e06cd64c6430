#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/EncodedImages.h"
#include "Platform/Net/ImageDecodeQueue.h"
#include "Platform/Net/ImageLoaderError.h"
#include "Platform/Net/NetworkImageLoader.h"
#include "Testing/Net/RecordingImageLoader.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/ImageView.h"

namespace otvtest {

using platform::foundation::Url;
using platform::net::ImageDecodeQueue;
using platform::net::ImageDownloader;
using platform::net::ImageLoader;
using platform::net::ImageLoaderError;
using platform::net::NetworkImageLoader;
using platform::net::RecordingImageLoader;
using platform::runtime::Error;
using platform::runtime::LogCapture;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;
using platform::ui::Image;
using platform::ui::ImageView;

namespace {

// Downloads that the test serves by hand.
class ScriptedDownloader final : public ImageDownloader {
 public:
  struct Started final : Download {
    std::string url;
    std::int64_t maxBytes = 0;
    Handlers handlers;
    bool cancelled = false;
    void cancel() override { cancelled = true; }
  };

  std::shared_ptr<Download> start(const std::string& url, std::int64_t maxBytes, Handlers handlers) override {
    auto download = std::make_shared<Started>();
    download->url = url;
    download->maxBytes = maxBytes;
    download->handlers = std::move(handlers);
    started.push_back(download);
    return download;
  }

  // Feeds the body and ends the download, as a network would even if it lost a race with a cancel.
  // Returns whether the consumer took the whole body.
  static bool serve(Started& download, const std::vector<std::uint8_t>& body, std::size_t piece = 7) {
    for (std::size_t at = 0; at < body.size(); at += piece) {
      std::size_t n = std::min(piece, body.size() - at);
      if (!download.handlers.chunk(std::span(body).subspan(at, n))) return false;
    }
    download.handlers.done(std::nullopt);
    return true;
  }

  std::vector<std::shared_ptr<Started>> started;
};

struct Outcome {
  bool called = false;
  int calls = 0;
  std::optional<Image> image;
  std::optional<Error> error;
};

ImageLoader::Completion record(Outcome& outcome) {
  return [&outcome](std::optional<Image> image, std::optional<Error> error) {
    outcome.called = true;
    ++outcome.calls;
    outcome.image = std::move(image);
    outcome.error = std::move(error);
  };
}

Url url(const std::string& text) { return *Url::parse(text); }

Image solidImage() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
  Image image(surface);
  cairo_surface_destroy(surface);
  return image;
}

class NetworkImageLoaderTest : public testing::Test {
 protected:
  /// Waits for the decoding handed off so far and runs what it handed back.
  void settle() {
    decoding->waitUntilIdle();
    loop->runPending();
  }

  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
  std::shared_ptr<ScriptedDownloader> downloader = std::make_shared<ScriptedDownloader>();
  std::shared_ptr<ImageDecodeQueue> decoding = std::make_shared<ImageDecodeQueue>(ImageDecodeQueue::HandBack::onWait);
  std::unique_ptr<NetworkImageLoader> loader =
      std::make_unique<NetworkImageLoader>(downloader, NetworkImageLoader::Limits{}, decoding);
  std::shared_ptr<ImageView> view = std::make_shared<ImageView>();
};

bool isLoaderError(const std::optional<Error>& error, ImageLoaderError expected) {
  return error && error->as<ImageLoaderError>() == expected;
}

}  // namespace

TEST_F(NetworkImageLoaderTest, DeliversLaterOnTheMainLoopAndCompletesOnce) {
  view->setImage(solidImage());
  Outcome outcome;
  loader->setImage(view, url("http://127.0.0.1/a.png"), record(outcome));
  EXPECT_FALSE(view->image()) << "no placeholder: the old image goes at once";
  ASSERT_EQ(downloader->started.size(), 1u);
  EXPECT_EQ(downloader->started[0]->url, "http://127.0.0.1/a.png");
  EXPECT_EQ(downloader->started[0]->maxBytes, NetworkImageLoader::Limits{}.maxDownloadBytes);

  ASSERT_TRUE(ScriptedDownloader::serve(*downloader->started[0], redBlue("png")));
  EXPECT_FALSE(view->image()) << "decoded off the main loop, handed back later";
  decoding->waitUntilIdle();
  EXPECT_FALSE(view->image()) << "the picture lands on the main loop";
  loop->runPending();
  ASSERT_TRUE(view->image());
  EXPECT_EQ(view->image()->pixelWidth(), 4);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.image, view->image());
  EXPECT_FALSE(outcome.error);
}

TEST_F(NetworkImageLoaderTest, StopsDownloadingAGifOnceItsFirstFrameIsIn) {
  std::vector<std::uint8_t> gif = twoFrameGif();
  gif.insert(gif.end() - 1, 100000, 0);  // a long tail after the frames
  loader->setImage(view, url("http://127.0.0.1/long.gif"));
  EXPECT_FALSE(ScriptedDownloader::serve(*downloader->started[0], gif, 1024)) << "the tail is not read";
  settle();
  ASSERT_TRUE(view->image());
  EXPECT_EQ(view->image()->pixelAt(3, 1)->blue, 255);
}

TEST_F(NetworkImageLoaderTest, ANewerRequestReplacesThePendingOneWhicheverFinishesFirst) {
  for (bool olderFinishesFirst : {true, false}) {
    loader->clearCache();
    downloader->started.clear();
    Outcome older, newer;
    loader->setImage(view, url("http://127.0.0.1/old.png"), record(older));
    loader->setImage(view, url("http://127.0.0.1/new.gif"), record(newer));
    ASSERT_EQ(downloader->started.size(), 2u);
    EXPECT_TRUE(downloader->started[0]->cancelled);
    EXPECT_FALSE(downloader->started[1]->cancelled);

    auto& oldDownload = *downloader->started[0];
    auto& newDownload = *downloader->started[1];
    if (olderFinishesFirst) {
      ScriptedDownloader::serve(oldDownload, redBlue("png"));
      settle();
      EXPECT_FALSE(view->image()) << "the replaced image must not land";
      ScriptedDownloader::serve(newDownload, twoFrameGif());
    } else {
      ScriptedDownloader::serve(newDownload, twoFrameGif());
      ScriptedDownloader::serve(oldDownload, redBlue("png"));
    }
    settle();
    ASSERT_TRUE(view->image());
    EXPECT_EQ(newer.image, view->image()) << "olderFinishesFirst=" << olderFinishesFirst;
    EXPECT_EQ(older.calls, 1);
    ASSERT_TRUE(older.error);
    EXPECT_TRUE(older.error->isCancellation());
    EXPECT_FALSE(older.image);
  }
}

TEST_F(NetworkImageLoaderTest, FailuresLeaveTheViewEmpty) {
  std::vector<std::uint8_t> png = redBlue("png");
  struct Case {
    std::string name;
    std::vector<std::uint8_t> body;
    std::optional<std::string> downloadError;
    ImageLoaderError expected;
    bool stoppedEarly;
  } cases[] = {
      {"error status", {}, "HTTP status 404", ImageLoaderError::downloadFailed, false},
      {"not an image", {'<', 'h', 't', 'm', 'l', '>', ' ', ' '}, std::nullopt, ImageLoaderError::undecodable, true},
      {"truncated", std::vector<std::uint8_t>(png.begin(), png.begin() + 40), std::nullopt,
       ImageLoaderError::undecodable, false},
      {"huge header", pngHeader(30000, 30000), std::nullopt, ImageLoaderError::undecodable, true},
      {"empty body", {}, std::nullopt, ImageLoaderError::undecodable, false},
  };
  for (const Case& c : cases) {
    view->setImage(solidImage());
    downloader->started.clear();
    Outcome outcome;
    loader->setImage(view, url("https://127.0.0.1/" + std::to_string(&c - cases) + ".png"), record(outcome));
    ASSERT_EQ(downloader->started.size(), 1u) << c.name;
    auto& download = *downloader->started[0];
    if (c.downloadError) {
      download.handlers.done(c.downloadError);
    } else {
      // A refusal stops the download as soon as the header is in; the rest is never asked for.
      EXPECT_EQ(!ScriptedDownloader::serve(download, c.body, 1024), c.stoppedEarly) << c.name;
    }
    settle();
    EXPECT_FALSE(view->image()) << c.name;
    EXPECT_EQ(outcome.calls, 1) << c.name;
    EXPECT_TRUE(isLoaderError(outcome.error, c.expected)) << c.name << ": "
                                                          << (outcome.error ? outcome.error->description() : "none");
  }
}

TEST_F(NetworkImageLoaderTest, NoUrlOrANonHttpUrlClearsTheViewAndEndsThePendingRequest) {
  struct Case {
    std::optional<std::string> url;
    ImageLoaderError expected;
  } cases[] = {
      {std::nullopt, ImageLoaderError::noUrl},
      {"ftp://127.0.0.1/a.png", ImageLoaderError::unsupportedUrl},
      {"file:///etc/passwd", ImageLoaderError::unsupportedUrl},
      {"data:image/png;base64,AAAA", ImageLoaderError::unsupportedUrl},
      {"/relative/a.png", ImageLoaderError::unsupportedUrl},
  };
  for (const Case& c : cases) {
    downloader->started.clear();
    Outcome pending, outcome;
    loader->setImage(view, url("http://127.0.0.1/slow.png"), record(pending));
    view->setImage(solidImage());
    loader->setImage(view, c.url ? std::optional(url(*c.url)) : std::nullopt, record(outcome));
    EXPECT_FALSE(view->image());
    ASSERT_EQ(downloader->started.size(), 1u) << "nothing fetched for " << c.url.value_or("none");
    EXPECT_TRUE(downloader->started[0]->cancelled);
    ScriptedDownloader::serve(*downloader->started[0], redBlue("png"));
    EXPECT_FALSE(outcome.called);
    settle();
    EXPECT_FALSE(view->image()) << c.url.value_or("none");
    EXPECT_TRUE(isLoaderError(outcome.error, c.expected)) << c.url.value_or("none");
    EXPECT_TRUE(pending.error && pending.error->isCancellation());
  }
}

TEST_F(NetworkImageLoaderTest, ACachedImageLandsWithinTheCallWithoutADownload) {
  loader->setImage(view, url("http://127.0.0.1/a.png"));
  ScriptedDownloader::serve(*downloader->started[0], redBlue("png"));
  settle();
  auto other = std::make_shared<ImageView>();
  Outcome outcome;
  loader->setImage(other, url("http://127.0.0.1/a.png"), record(outcome));
  EXPECT_EQ(downloader->started.size(), 1u);
  EXPECT_EQ(other->image(), view->image());
  EXPECT_FALSE(outcome.called);
  loop->runPending();
  EXPECT_EQ(outcome.image, view->image());

  // A cache too small for the image keeps nothing.
  NetworkImageLoader::Limits tiny;
  tiny.cacheBytes = 16;
  NetworkImageLoader small(downloader, tiny, decoding);
  small.setImage(view, url("http://127.0.0.1/b.png"));
  ScriptedDownloader::serve(*downloader->started.back(), redBlue("png"));
  settle();
  small.setImage(other, url("http://127.0.0.1/b.png"));
  EXPECT_EQ(downloader->started.size(), 3u);
}

TEST_F(NetworkImageLoaderTest, AViewFreedWhilePendingOrALoaderDestroyedIsHarmless) {
  Outcome freed;
  auto doomed = std::make_shared<ImageView>();
  loader->setImage(doomed, url("http://127.0.0.1/a.png"), record(freed));
  doomed.reset();
  ScriptedDownloader::serve(*downloader->started[0], redBlue("png"));
  settle();
  EXPECT_TRUE(freed.image) << "the completion still learns of the image";

  Outcome dropped;
  loader->setImage(view, url("http://127.0.0.1/b.png"), record(dropped));
  auto& download = *downloader->started.back();
  loader.reset();
  EXPECT_TRUE(download.cancelled);
  ScriptedDownloader::serve(download, redBlue("png"));
  settle();
  EXPECT_FALSE(view->image());
  EXPECT_FALSE(dropped.called);
}

TEST_F(NetworkImageLoaderTest, ADecodingWhoseRequestEndedNeverLands) {
  // Replaced while its bytes wait for the worker: the picture is not decoded for nobody.
  Outcome replaced, newer;
  loader->setImage(view, url("http://127.0.0.1/a.png"), record(replaced));
  ASSERT_TRUE(ScriptedDownloader::serve(*downloader->started[0], busy("png", 64, 64)));
  loader->setImage(view, std::nullopt, record(newer));
  settle();
  EXPECT_FALSE(view->image());
  EXPECT_TRUE(replaced.error && replaced.error->isCancellation());
  EXPECT_EQ(replaced.calls, 1);

  // The loader goes while a decoding waits: nothing lands and no completion runs.
  Outcome dropped;
  loader->setImage(view, url("http://127.0.0.1/b.png"), record(dropped));
  ASSERT_TRUE(ScriptedDownloader::serve(*downloader->started.back(), busy("png", 64, 64)));
  loader.reset();
  settle();
  EXPECT_FALSE(view->image());
  EXPECT_FALSE(dropped.called);
}

TEST_F(NetworkImageLoaderTest, PicturesHeldAreBoundedInAllAndWhatIsRefusedIsLogged) {
  LogCapture log;
  NetworkImageLoader::Limits limits;
  limits.heldBytes = 64 * 64 * 4 + 100;  // one 64x64 picture and a little
  limits.pixels.keptWidth = 64;
  limits.pixels.keptHeight = 64;
  loader = std::make_unique<NetworkImageLoader>(downloader, limits, decoding);
  auto load = [&](const std::shared_ptr<ImageView>& target, const std::string& path, std::vector<std::uint8_t> body) {
    Outcome outcome;
    loader->setImage(target, url("http://127.0.0.1/" + path), record(outcome));
    ScriptedDownloader::serve(*downloader->started.back(), body);
    settle();
    return outcome;
  };
  // Kept at the kept size: a 256x128 picture comes as 64x32.
  Outcome first = load(view, "wide.png", busy("png", 256, 128));
  ASSERT_TRUE(view->image()) << (first.error ? first.error->description() : "");
  EXPECT_EQ(view->image()->pixelWidth(), 64);
  EXPECT_EQ(view->image()->pixelHeight(), 32);
  EXPECT_EQ(loader->heldBytes(), 64u * 32 * 4);

  // A second view's picture would pass the budget while the first is shown: refused, logged.
  auto second = std::make_shared<ImageView>();
  Outcome refused = load(second, "square.png", busy("png", 64, 64));
  EXPECT_FALSE(second->image());
  EXPECT_TRUE(isLoaderError(refused.error, ImageLoaderError::overBudget));
  EXPECT_TRUE(log.contains("Image loader: refused http://127.0.0.1/square.png")) << testing::PrintToString(log.lines());
  EXPECT_EQ(loader->heldBytes(), 64u * 32 * 4);

  // Once the first view lets its picture go (the cache gives way too), the next one fits.
  view->setImage(std::nullopt);
  first.image.reset();
  Outcome later = load(second, "square.png", busy("png", 64, 64));
  ASSERT_TRUE(second->image()) << (later.error ? later.error->description() : "");
  EXPECT_EQ(loader->heldBytes(), 64u * 64 * 4);
  later.image.reset();
  second->setImage(std::nullopt);
  loader->clearCache();
  EXPECT_EQ(loader->heldBytes(), 0u);
}

TEST_F(NetworkImageLoaderTest, EncodedBytesWaitingAreBoundedInAll) {
  LogCapture log;
  NetworkImageLoader::Limits limits;
  limits.pendingBytes = 6000;
  loader = std::make_unique<NetworkImageLoader>(downloader, limits, decoding);
  const std::vector<std::uint8_t> png = busy("png", 64, 64);  // about 12 KB
  ASSERT_GT(png.size(), limits.pendingBytes);
  auto other = std::make_shared<ImageView>();
  Outcome first, second;
  loader->setImage(view, url("http://127.0.0.1/1.png"), record(first));
  loader->setImage(other, url("http://127.0.0.1/2.png"), record(second));
  auto& firstDownload = *downloader->started[0];
  auto& secondDownload = *downloader->started[1];
  EXPECT_TRUE(firstDownload.handlers.chunk(std::span(png).first(4000)));
  EXPECT_FALSE(secondDownload.handlers.chunk(std::span(png).first(4000))) << "past the budget with the first";
  settle();
  EXPECT_TRUE(isLoaderError(second.error, ImageLoaderError::overBudget));
  EXPECT_TRUE(log.contains("Image loader: refused http://127.0.0.1/2.png")) << testing::PrintToString(log.lines());
  // The first one goes on; past the budget alone, it is refused too.
  EXPECT_FALSE(firstDownload.handlers.chunk(std::span(png).subspan(4000)));
  settle();
  EXPECT_TRUE(isLoaderError(first.error, ImageLoaderError::overBudget));
  // What refused requests held is free again.
  loader->setImage(view, url("http://127.0.0.1/3.png"), record(first));
  EXPECT_TRUE(downloader->started.back()->handlers.chunk(std::span(png).first(5000)));
}

TEST(RecordingImageLoader, RecordsRequestsAndDeliversOnlyTheLatestPerView) {
  auto loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
  RecordingImageLoader loader;
  auto view = std::make_shared<ImageView>();
  view->setImage(solidImage());
  Outcome first, second;
  loader.setImage(view, url("http://127.0.0.1/1.png"), record(first));
  EXPECT_FALSE(view->image());
  loader.setImage(view, url("http://127.0.0.1/2.png"), record(second));
  loader.setImage(nullptr, std::nullopt);
  ASSERT_EQ(loader.requests().size(), 3u);
  EXPECT_EQ(loader.urlsFor(*view), (std::vector<std::optional<Url>>{url("http://127.0.0.1/1.png"),
                                                                     url("http://127.0.0.1/2.png")}));
  Image image = solidImage();
  EXPECT_TRUE(loader.deliver(*view, image));
  EXPECT_FALSE(loader.deliver(*view, image)) << "delivered once";
  EXPECT_EQ(view->image(), image);
  loop->runPending();
  EXPECT_TRUE(first.error && first.error->isCancellation());
  EXPECT_EQ(second.image, image);

  loader.setImage(view, std::nullopt);
  EXPECT_FALSE(view->image());
  EXPECT_FALSE(loader.fail(*view)) << "a request without a URL has nothing pending";
}

}  // namespace otvtest
