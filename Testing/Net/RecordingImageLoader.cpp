#include "Testing/Net/RecordingImageLoader.h"

#include <algorithm>

#include "Platform/Net/ImageLoaderError.h"
#include "Platform/UI/ImageView.h"

namespace platform::net {

using runtime::Error;

void RecordingImageLoader::setImage(const std::shared_ptr<ui::ImageView>& view,
                                    const std::optional<foundation::Url>& url, Completion completion) {
  requests_.push_back(Request{view, url, static_cast<bool>(completion)});
  if (!view) {
    completeLater(std::move(completion), std::nullopt, Error(ImageLoaderError::noUrl, "no image view"));
    return;
  }
  if (auto earlier = take(*view)) completeLater(std::move(earlier->completion), std::nullopt, Error::cancellation());
  view->setImage(std::nullopt);
  if (!url) {
    completeLater(std::move(completion), std::nullopt, Error(ImageLoaderError::noUrl, "no image URL"));
    return;
  }
  pending_.emplace_back(view.get(), Pending{view, std::move(completion)});
}

std::vector<std::optional<foundation::Url>> RecordingImageLoader::urlsFor(const ui::ImageView& view) const {
  std::vector<std::optional<foundation::Url>> urls;
  for (const Request& request : requests_) {
    if (request.view.lock().get() == &view) urls.push_back(request.url);
  }
  return urls;
}

std::optional<RecordingImageLoader::Pending> RecordingImageLoader::take(const ui::ImageView& view) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const auto& entry) { return entry.first == &view; });
  if (it == pending_.end()) return std::nullopt;
  Pending pending = std::move(it->second);
  pending_.erase(it);
  return pending;
}

bool RecordingImageLoader::deliver(const ui::ImageView& view, const ui::Image& image) {
  auto pending = take(view);
  if (!pending) return false;
  if (auto target = pending->view.lock()) target->setImage(image);
  completeLater(std::move(pending->completion), image, std::nullopt);
  return true;
}

bool RecordingImageLoader::fail(const ui::ImageView& view) {
  auto pending = take(view);
  if (!pending) return false;
  completeLater(std::move(pending->completion), std::nullopt,
                Error(ImageLoaderError::downloadFailed, "image download failed"));
  return true;
}

}  // namespace platform::net
