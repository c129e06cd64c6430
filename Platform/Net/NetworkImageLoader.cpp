#include "Platform/Net/NetworkImageLoader.h"

#include <cairo.h>

#include <atomic>
#include <list>
#include <unordered_map>
#include <utility>

#include "Platform/Foundation/LogText.h"
#include "Platform/Net/HttpUrl.h"
#include "Platform/Net/ImageLoaderError.h"
#include "Platform/Net/ImagePixelBudget.h"
#include "Platform/Net/SoupImageDownloader.h"
#include "Platform/Net/UrlForLog.h"
#include "Platform/Runtime/Log.h"
#include "Platform/UI/ImageView.h"

namespace platform::net {

using runtime::Error;

namespace {

// Least-recently-used images by URL text, bounded by their decoded size.
class ImageCache {
 public:
  explicit ImageCache(std::size_t capacity) : capacity_(capacity) {}

  std::optional<ui::Image> find(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->image;
  }

  void insert(const std::string& key, const ui::Image& image) {
    std::size_t cost = static_cast<std::size_t>(image.pixelWidth()) * static_cast<std::size_t>(image.pixelHeight()) * 4;
    if (cost > capacity_) return;
    if (auto it = index_.find(key); it != index_.end()) erase(it->second);
    order_.push_front(Entry{key, image, cost});
    index_[key] = order_.begin();
    used_ += cost;
    while (used_ > capacity_) erase(std::prev(order_.end()));
  }

  void clear() {
    order_.clear();
    index_.clear();
    used_ = 0;
  }

 private:
  struct Entry {
    std::string key;
    ui::Image image;
    std::size_t cost;
  };
  void erase(std::list<Entry>::iterator it) {
    used_ -= it->cost;
    index_.erase(it->key);
    order_.erase(it);
  }

  std::size_t capacity_;
  std::size_t used_ = 0;
  std::list<Entry> order_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

std::string mebibytes(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

}  // namespace

struct NetworkImageLoader::State {
  struct Request {
    Request(std::weak_ptr<ui::ImageView> v, std::string u, Completion c, ImageDecoder::Limits pixels)
        : view(std::move(v)),
          url(std::move(u)),
          completion(std::move(c)),
          decoder(std::make_shared<ImageDecoder>(pixels)) {}

    std::weak_ptr<ui::ImageView> view;
    std::string url;
    Completion completion;
    // Handed to the decode queue once the bytes are in.
    std::shared_ptr<ImageDecoder> decoder;
    std::shared_ptr<ImageDownloader::Download> download;
    // Set on the main thread when the request ends early; the worker then skips its decoding.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    std::size_t counted = 0;  // encoded bytes counted in `pendingBytes`
  };

  State(std::shared_ptr<ImageDownloader> d, Limits l, std::shared_ptr<ImageDecodeQueue> q)
      : downloader(std::move(d)), decoding(std::move(q)), limits(l), cache(l.cacheBytes), budget(l.heldBytes) {}

  bool isCurrent(const ui::ImageView* key, const std::shared_ptr<Request>& request) const {
    auto it = pending.find(key);
    return it != pending.end() && it->second == request;
  }

  // Takes the request out of `pending` and its bytes out of the count.
  void end(const ui::ImageView* key, const std::shared_ptr<Request>& request) {
    pending.erase(key);
    pendingBytes -= request->counted;
    request->counted = 0;
    request->cancelled->store(true);
  }

  // Ends the request pending for `view`, if any: its download or decoding stops and its
  // completion learns it was cancelled.
  void supersede(const ui::ImageView* view) {
    auto it = pending.find(view);
    if (it == pending.end()) return;
    std::shared_ptr<Request> request = it->second;
    end(view, request);
    request->download->cancel();
    completeLater(std::move(request->completion), std::nullopt, Error::cancellation());
  }

  // The next piece of the body; false once no more is wanted.
  bool take(const ui::ImageView* key, const std::shared_ptr<Request>& request, std::span<const std::uint8_t> bytes) {
    if (!isCurrent(key, request) || !request->decoder) return false;
    if (!request->decoder->write(bytes)) {
      logFailure(*request, "refused", request->decoder->error());
      fail(key, request, Error(ImageLoaderError::undecodable, "image refused: " + request->decoder->error()));
      return false;
    }
    const std::size_t kept = request->decoder->keptBytes();
    pendingBytes = pendingBytes - request->counted + kept;
    request->counted = kept;
    if (pendingBytes > limits.pendingBytes) {
      runtime::Log::line("Image loader: refused " + urlForLog(request->url) +
                         ": the pictures downloading hold more than " + mebibytes(limits.pendingBytes));
      fail(key, request, Error(ImageLoaderError::overBudget, "too many image bytes downloading at once"));
      return false;
    }
    if (!request->decoder->hasEnough()) return true;
    decode(key, request);
    return false;
  }

  // The end of a download.
  void downloaded(const ui::ImageView* key, const std::shared_ptr<Request>& request, std::optional<std::string> error) {
    if (!isCurrent(key, request)) return;
    if (error) {
      logFailure(*request, "could not download", *error);
      fail(key, request, Error(ImageLoaderError::downloadFailed, "image download failed: " + *error));
      return;
    }
    decode(key, request);
  }

  // The console line of a picture that failed: its address (no more than urlForLog shows) and
  // the cause.
  static void logFailure(const Request& request, const std::string& what, const std::string& cause) {
    runtime::Log::line("Image loader: " + what + " " + urlForLog(request.url) + ": " + foundation::oneLineText(cause));
  }

  void fail(const ui::ImageView* key, const std::shared_ptr<Request>& request, Error error) {
    end(key, request);
    completeLater(std::move(request->completion), std::nullopt, std::move(error));
  }

  // Hands the bytes to the worker; the picture comes back to `decoded` on the main loop.
  void decode(const ui::ImageView* key, const std::shared_ptr<Request>& request) {
    if (!request->decoder) return;  // handed over already
    std::weak_ptr<State> weakState = self;
    std::weak_ptr<Request> weakRequest = request;
    const bool queued = decoding->submit([decoder = std::move(request->decoder), cancelled = request->cancelled,
                                          weakState, weakRequest, key]() mutable -> std::function<void()> {
      if (cancelled->load()) return {};
      std::shared_ptr<cairo_surface_t> surface(decoder->finish(), [](cairo_surface_t* s) {
        if (s != nullptr) cairo_surface_destroy(s);
      });
      std::string error = decoder->error();
      decoder.reset();  // the decoder's memory goes here, on the worker
      return [weakState, weakRequest, key, surface = std::move(surface), error = std::move(error)] {
        auto state = weakState.lock();
        auto request = weakRequest.lock();
        if (state && request) state->decoded(key, request, surface.get(), error);
      };
    });
    if (!queued) fail(key, request, Error(ImageLoaderError::undecodable, "image not decoded: no decoding thread"));
  }

  void decoded(const ui::ImageView* key, const std::shared_ptr<Request>& request, cairo_surface_t* surface,
               const std::string& error) {
    if (!isCurrent(key, request)) return;
    if (surface == nullptr) {
      logFailure(*request, "could not decode", error);
      fail(key, request, Error(ImageLoaderError::undecodable, "image not decoded: " + error));
      return;
    }
    if (!budget.charge(surface)) {
      cache.clear();  // what only the cache held makes room
      if (!budget.charge(surface)) {
        runtime::Log::line("Image loader: refused " + urlForLog(request->url) + ": a picture of " +
                           std::to_string(cairo_image_surface_get_width(surface)) + "x" +
                           std::to_string(cairo_image_surface_get_height(surface)) +
                           " pixels would take the pictures held past " + mebibytes(budget.capacityBytes()));
        fail(key, request, Error(ImageLoaderError::overBudget, "the pictures held fill the image budget"));
        return;
      }
    }
    end(key, request);
    ui::Image image(surface);
    cache.insert(request->url, image);
    if (auto view = request->view.lock()) view->setImage(image);
    completeLater(std::move(request->completion), image, std::nullopt);
  }

  std::weak_ptr<State> self;
  std::shared_ptr<ImageDownloader> downloader;
  std::shared_ptr<ImageDecodeQueue> decoding;
  Limits limits;
  ImageCache cache;
  ImagePixelBudget budget;
  // Keyed by the view's address; the entry's weak reference tells whether that view still lives.
  std::unordered_map<const ui::ImageView*, std::shared_ptr<Request>> pending;
  std::size_t pendingBytes = 0;
};

NetworkImageLoader::NetworkImageLoader() : NetworkImageLoader(nullptr, Limits{}) {}

NetworkImageLoader::NetworkImageLoader(std::shared_ptr<ImageDownloader> downloader, Limits limits,
                                       std::shared_ptr<ImageDecodeQueue> decoding)
    : state_(std::make_shared<State>(downloader ? std::move(downloader) : std::make_shared<SoupImageDownloader>(),
                                     limits, decoding ? std::move(decoding) : std::make_shared<ImageDecodeQueue>())) {
  state_->self = state_;
}

NetworkImageLoader::~NetworkImageLoader() {
  for (auto& [view, request] : state_->pending) {
    request->cancelled->store(true);
    request->download->cancel();
  }
  state_->pending.clear();
}

void NetworkImageLoader::clearCache() { state_->cache.clear(); }

std::size_t NetworkImageLoader::heldBytes() const { return state_->budget.heldBytes(); }

void NetworkImageLoader::setImage(const std::shared_ptr<ui::ImageView>& view, const std::optional<foundation::Url>& url,
                                  Completion completion) {
  if (!view) {
    completeLater(std::move(completion), std::nullopt, Error(ImageLoaderError::noUrl, "no image view"));
    return;
  }
  state_->supersede(view.get());
  view->setImage(std::nullopt);
  if (!url) {
    completeLater(std::move(completion), std::nullopt, Error(ImageLoaderError::noUrl, "no image URL"));
    return;
  }
  std::string text = url->toString();
  if (auto problem = httpUrlProblem(text)) {
    completeLater(std::move(completion), std::nullopt, Error(ImageLoaderError::unsupportedUrl, *problem));
    return;
  }
  if (auto cached = state_->cache.find(text)) {
    view->setImage(*cached);
    completeLater(std::move(completion), *cached, std::nullopt);
    return;
  }

  auto request = std::make_shared<State::Request>(view, text, std::move(completion), state_->limits.pixels);
  const ui::ImageView* key = view.get();
  std::weak_ptr<State> weakState = state_;
  std::weak_ptr<State::Request> weakRequest = request;
  ImageDownloader::Handlers handlers{[weakState, weakRequest, key](std::span<const std::uint8_t> bytes) {
                                       auto state = weakState.lock();
                                       auto request = weakRequest.lock();
                                       return state && request && state->take(key, request, bytes);
                                     },
                                     [weakState, weakRequest, key](std::optional<std::string> error) {
                                       auto state = weakState.lock();
                                       auto request = weakRequest.lock();
                                       if (state && request) state->downloaded(key, request, std::move(error));
                                     }};
  state_->pending[key] = request;
  request->download = state_->downloader->start(text, state_->limits.maxDownloadBytes, std::move(handlers));
}

}  // namespace platform::net
