#include "Platform/Media/MediaPlayer.h"

#include <utility>
#include <vector>

#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Runtime/NeverDestroyed.h"

namespace platform::media {

runtime::Service<MediaPlayer::Factory>& MediaPlayer::service() {
  static runtime::NeverDestroyed<runtime::Service<Factory>> factory([] {
    return std::make_shared<Factory>([]() -> std::shared_ptr<MediaPlayer> { return std::make_shared<GStreamerMediaPlayer>(); });
  });
  return *factory;
}

std::shared_ptr<MediaPlayer> MediaPlayer::make() {
  const auto factory = service().shared();
  return *factory ? (*factory)() : nullptr;
}

MediaPlayer::ObserverId MediaPlayer::addObserver(Key key, Listener listener) {
  ObserverId id = nextId_++;
  observers_.emplace(id, std::make_pair(key, std::move(listener)));
  return id;
}

void MediaPlayer::removeObserver(ObserverId id) { observers_.erase(id); }

void MediaPlayer::setRate(float rate) {
  if (rate_ == rate) return;
  rate_ = rate;
  notify(Key::rate);
}

void MediaPlayer::setLikelyToKeepUp(bool likely) {
  if (likelyToKeepUp_ == likely) return;
  likelyToKeepUp_ = likely;
  notify(Key::playbackLikelyToKeepUp);
}

void MediaPlayer::setError(std::string description) {
  if (error_ == description) return;
  error_ = std::move(description);
  notify(Key::error);
}

void MediaPlayer::setCurrentItem(const std::optional<std::string>& url) {
  bool hadError = error_.has_value();
  currentItemUrl_ = url;
  ended_ = false;
  likelyToKeepUp_ = false;
  error_.reset();
  notify(Key::playbackLikelyToKeepUp);
  if (hadError) notify(Key::error);
}

void MediaPlayer::failCurrentItem(std::string description) {
  setError(std::move(description));
  setRate(0);
  setLikelyToKeepUp(false);
}

void MediaPlayer::endCurrentItem() {
  ended_ = true;
  setRate(0);
}

void MediaPlayer::notify(Key key) {
  // Observers may add or remove observations while being told.
  std::vector<ObserverId> ids;
  for (const auto& [id, entry] : observers_)
    if (entry.first == key) ids.push_back(id);
  for (ObserverId id : ids) {
    auto it = observers_.find(id);
    if (it == observers_.end()) continue;
    Listener listener = it->second.second;
    listener();
  }
}

}  // namespace platform::media
