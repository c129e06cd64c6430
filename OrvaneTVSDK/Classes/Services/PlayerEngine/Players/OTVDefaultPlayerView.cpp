#include "Services/PlayerEngine/Players/OTVDefaultPlayerView.h"

#include "Platform/Foundation/LogText.h"
#include "Platform/Foundation/Url.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ReleaseOnNextTurn.h"
#include "Platform/Runtime/RunLoop.h"

namespace otv {

namespace {
using platform::media::MediaPlayer;
}  // namespace

OTVDefaultPlayerView::OTVDefaultPlayerView(const platform::ui::Rect& frame) : OTVPlayerView(frame) {
  player_ = MediaPlayer::make();
  playerLayer_ = std::make_shared<platform::render::VideoLayerView>(bounds());
  addSubview(playerLayer_);
  // Told from inside the player's frame delivery: the report waits for the next turn, so that
  // what listeners start then does not hold up the picture.
  pictureSink_ = std::make_shared<FirstPictureSink>(playerLayer_, [alive = lifetime(), this] {
    platform::runtime::RunLoop::main().post([alive, this, stream = streams_] {
      if (alive.isAlive() && player_ && stream == streams_) reportFirstPicture();
    });
  });
  player_->setVideoSink(pictureSink_);
}

OTVDefaultPlayerView::~OTVDefaultPlayerView() { removeNotifications(); }

void OTVDefaultPlayerView::layoutSubviews() {
  OTVPlayerView::layoutSubviews();
  if (playerLayer_) playerLayer_->setFrame(bounds());
}

void OTVDefaultPlayerView::play() {
  if (player_) player_->play();
}

void OTVDefaultPlayerView::play(const std::string& url) {
  if (!player_) return;
  const auto parsed = platform::foundation::Url::parse(url);
  if (!parsed || !parsed->isAbsolute()) {
    // Told as a stream the player refused, without the text itself: it may carry tokens or line
    // breaks. The player keeps what it had.
    refuse(parsed ? "not absolute" : "not a URL");
    return;
  }
  addNotifications();
  ++streams_;
  pictureSink_->expectStream();
  player_->replaceCurrentItem(parsed->toString());
  player_->play();
}

void OTVDefaultPlayerView::pause() {
  if (!player_) return;
  player_->pause();
  changeState(OTVPlayerState::paused);
}

void OTVDefaultPlayerView::stop(bool silent) {
  if (player_) {
    // The listener may drop this view while it hears `stopped`; finish the stop regardless.
    const auto self = weak_from_this().lock();
    // Observation ends first, so the pause itself is not reported: a stop is heard as `stopped`
    // alone, a silent one not at all.
    removeNotifications();
    player_->pause();
    player_->setVideoSink({});
    // This may run inside one of the player's own notifications: let it go once that is over.
    platform::runtime::releaseOnNextTurn(std::move(player_));
    if (!silent) changeState(OTVPlayerState::stopped);
  }
  if (playerLayer_) {
    playerLayer_->removeFromSuperview();
    playerLayer_.reset();
  }
}

void OTVDefaultPlayerView::addNotifications() {
  if (!player_) return;
  const auto alive = lifetime();
  if (!rateObserver_) {
    rateObserver_ = player_->addObserver(MediaPlayer::Key::rate, [alive, this] {
      if (alive.isAlive()) rateChanged();
    });
  }
  if (!likelyToKeepUpObserver_) {
    likelyToKeepUpObserver_ = player_->addObserver(MediaPlayer::Key::playbackLikelyToKeepUp, [alive, this] {
      if (alive.isAlive()) likelyToKeepUpChanged();
    });
  }
  if (!errorObserver_) {
    errorObserver_ = player_->addObserver(MediaPlayer::Key::error, [alive, this] {
      if (alive.isAlive()) itemErrorChanged();
    });
  }
}

void OTVDefaultPlayerView::removeNotifications() {
  if (!player_) return;
  for (auto* observer : {&rateObserver_, &likelyToKeepUpObserver_, &errorObserver_}) {
    if (*observer) player_->removeObserver(**observer);
    observer->reset();
  }
}

void OTVDefaultPlayerView::rateChanged() {
  // A listener may drop this view while hearing the first of two reports.
  const auto self = weak_from_this().lock();
  const float rate = player_->rate();
  OTVPlayerState state = OTVPlayerState::unknown;
  if (rate == 0.0f) state = OTVPlayerState::paused;
  if (rate == 1.0f) state = OTVPlayerState::playing;
  if (!isPlaybackReady() && state == OTVPlayerState::playing) changeState(OTVPlayerState::ready);
  changeState(state);
}

void OTVDefaultPlayerView::likelyToKeepUpChanged() {
  if (!player_ || !player_->currentItemUrl()) return;
  const auto self = weak_from_this().lock();
  const OTVPlayerState current = currentState();
  if (player_->isPlaybackLikelyToKeepUp()) {
    if (current == OTVPlayerState::playing || current == OTVPlayerState::paused) return;
    changeState(OTVPlayerState::ready);
    changeState(OTVPlayerState::playing);
  } else if (current != OTVPlayerState::paused) {
    changeState(OTVPlayerState::buffering);
  }
}

void OTVDefaultPlayerView::itemErrorChanged() {
  // A copy: the listener may stop this view, and so let go of the player, while it hears this.
  const std::optional<std::string> error = player_->error();
  if (!error) return;
  fail(*error);
}

void OTVDefaultPlayerView::refuse(const std::string& reason) { fail("refused a stream address: " + reason); }

void OTVDefaultPlayerView::fail(const std::string& description) {
  platform::runtime::Log::line("OTVDefaultPlayerView: playback failed: " + platform::foundation::oneLineText(description));
  reportFailure(description);
}

}  // namespace otv
