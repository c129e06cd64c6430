#include "Platform/Net/NetworkImageLoader.h"

#include <cairo.h>

#include <list>
#include <unordered_map>
#include <utility>

#include "Platform/Net/HttpUrl.h"
#include "Platform/Net/ImageLoaderError.h"
#include "Platform/Net/SoupImageDownloader.h"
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

}  // namespace

struct NetworkImageLoader::State {
  struct Request {
    Request(std::weak_ptr<ui::ImageView> v, std::string u, Completion c, ImageDecoder::Limits pixels)
        : view(std::move(v)), url(std::move(u)), completion(std::move(c)), decoder(pixels) {}

    std::weak_ptr<ui::ImageView> view;
    std::string url;
    Completion completion;
    ImageDecoder decoder;
    std::shared_ptr<ImageDownloader::Download> download;
  };

  State(std::shared_ptr<ImageDownloader> d, Limits l) : downloader(std::move(d)), limits(l), cache(l.cacheBytes) {}

  // Ends the request pending for `view`, if any: its download stops and its completion learns
  // it was cancelled.
  void supersede(const ui::ImageView* view) {
    auto it = pending.find(view);
    if (it == pending.end()) return;
    std::shared_ptr<Request> request = std::move(it->second);
    pending.erase(it);
    request->download->cancel();
    completeLater(std::move(request->completion), std::nullopt, Error::cancellation());
  }

  // The end of a download that is still the view's current request.
  void finished(const ui::ImageView* key, const std::shared_ptr<Request>& request, std::optional<std::string> error) {
    auto it = pending.find(key);
    if (it == pending.end() || it->second != request) return;
    pending.erase(it);
    if (error) {
      completeLater(std::move(request->completion), std::nullopt,
                    Error(ImageLoaderError::downloadFailed, "image download failed: " + *error));
      return;
    }
    cairo_surface_t* surface = request->decoder.finish();
    if (surface == nullptr) {
      completeLater(std::move(request->completion), std::nullopt,
                    Error(ImageLoaderError::undecodable, "image not decoded: " + request->decoder.error()));
      return;
    }
    ui::Image image(surface);
    cairo_surface_destroy(surface);
    cache.insert(request->url, image);
    if (auto view = request->view.lock()) view->setImage(image);
    completeLater(std::move(request->completion), image, std::nullopt);
  }

  void refused(const ui::ImageView* key, const std::shared_ptr<Request>& request) {
    auto it = pending.find(key);
    if (it == pending.end() || it->second != request) return;
    pending.erase(it);
    completeLater(std::move(request->completion), std::nullopt,
                  Error(ImageLoaderError::undecodable, "image refused: " + request->decoder.error()));
  }

  std::shared_ptr<ImageDownloader> downloader;
  Limits limits;
  ImageCache cache;
  // Keyed by the view's address; the entry's weak reference tells whether that view still lives.
  std::unordered_map<const ui::ImageView*, std::shared_ptr<Request>> pending;
};

NetworkImageLoader::NetworkImageLoader() : NetworkImageLoader(nullptr, Limits{}) {}

NetworkImageLoader::NetworkImageLoader(std::shared_ptr<ImageDownloader> downloader, Limits limits)
    : state_(std::make_shared<State>(downloader ? std::move(downloader) : std::make_shared<SoupImageDownloader>(),
                                     limits)) {}

NetworkImageLoader::~NetworkImageLoader() {
  for (auto& [view, request] : state_->pending) request->download->cancel();
  state_->pending.clear();
}

void NetworkImageLoader::clearCache() { state_->cache.clear(); }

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
  ImageDownloader::Handlers handlers{
      [weakState, weakRequest, key](std::span<const std::uint8_t> bytes) {
        auto state = weakState.lock();
        auto request = weakRequest.lock();
        if (!state || !request) return false;
        if (!request->decoder.write(bytes)) {
          state->refused(key, request);
          return false;
        }
        if (!request->decoder.hasEnough()) return true;
        state->finished(key, request, std::nullopt);
        return false;
      },
      [weakState, weakRequest, key](std::optional<std::string> error) {
        auto state = weakState.lock();
        auto request = weakRequest.lock();
        if (state && request) state->finished(key, request, std::move(error));
      }};
  state_->pending[key] = request;
  request->download = state_->downloader->start(text, state_->limits.maxDownloadBytes, std::move(handlers));
}

}  // namespace platform::net
