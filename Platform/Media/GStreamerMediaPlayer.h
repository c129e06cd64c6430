#pragma once

#include <memory>

#include "Platform/Media/MediaPlayer.h"

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;
typedef struct _GstSample GstSample;

namespace platform::media {

/// The media player on GStreamer's `playbin3`, one pipeline per item.
///
/// Everything it reports reaches the main thread through GLib's default main context (the main
/// run loop): bus messages through a bus watch, and decoded frames, converted to BGRx, through an
/// `appsink` that keeps only the newest frame, so a busy main loop skips frames instead of
/// queueing them. The rate is 1 once the pipeline plays after `play()`, 0 after `pause()`, the
/// end of the stream or an error; buffering makes the item not likely to keep up until it is
/// full again (playback waits meanwhile, the rate stays). A stream that cannot be played, or
/// GStreamer failing to start, shows as the item's `error`. Once destroyed it calls nothing.
class GStreamerMediaPlayer final : public MediaPlayer {
 public:
  GStreamerMediaPlayer();
  ~GStreamerMediaPlayer() override;
  GStreamerMediaPlayer(const GStreamerMediaPlayer&) = delete;
  GStreamerMediaPlayer& operator=(const GStreamerMediaPlayer&) = delete;

  void replaceCurrentItem(const std::optional<std::string>& url) override;
  void play() override;
  void pause() override;
  void setVideoSink(std::weak_ptr<render::VideoFrameSink> sink) override;

 private:
  struct FrameHandoff;

  void startPipeline(const std::string& url);
  void teardown();
  void handleBusMessage(GstMessage* message);
  void fail(std::string description);
  void showSample(GstSample* sample);

  GstElement* pipeline_ = nullptr;
  std::shared_ptr<FrameHandoff> handoff_;
  std::weak_ptr<render::VideoFrameSink> sink_;
  bool wantsPlaying_ = false;
  bool buffering_ = false;
};

}  // namespace platform::media
