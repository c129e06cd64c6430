#include "Platform/Media/GStreamerMediaPlayer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>
#include <utility>

namespace platform::media {

namespace {

// GStreamer is initialised once per process; a failure is kept and reported by every item.
const std::optional<std::string>& initialisationError() {
  static const std::optional<std::string> error = []() -> std::optional<std::string> {
    GError* failure = nullptr;
    if (gst_init_check(nullptr, nullptr, &failure)) return std::nullopt;
    std::string text = "GStreamer could not be initialised: ";
    text += failure != nullptr ? failure->message : "unknown reason";
    g_clear_error(&failure);
    return text;
  }();
  return error;
}

}  // namespace

// Carries frames from the streaming thread to the main context. The streaming thread only
// flips `pending` and schedules one idle callback while none is waiting; the appsink keeps
// only the newest sample, which the main thread pulls. `player` and `appsink` are used on the
// main thread only and cleared when the pipeline goes.
struct GStreamerMediaPlayer::FrameHandoff {
  std::atomic<bool> pending{false};
  GStreamerMediaPlayer* player = nullptr;
  GstAppSink* appsink = nullptr;

  static GstFlowReturn onNewSample(GstAppSink*, gpointer data) {
    const auto& handoff = *static_cast<std::shared_ptr<FrameHandoff>*>(data);
    if (!handoff->pending.exchange(true)) {
      GSource* source = g_idle_source_new();
      g_source_set_priority(source, G_PRIORITY_DEFAULT);
      g_source_set_callback(source, &FrameHandoff::deliver, new std::shared_ptr<FrameHandoff>(handoff),
                            &FrameHandoff::release);
      g_source_attach(source, nullptr);
      g_source_unref(source);
    }
    return GST_FLOW_OK;
  }

  static gboolean deliver(gpointer data) {
    const auto& handoff = *static_cast<std::shared_ptr<FrameHandoff>*>(data);
    handoff->pending = false;
    if (handoff->player == nullptr) return G_SOURCE_REMOVE;
    GstSample* latest = nullptr;
    while (GstSample* sample = gst_app_sink_try_pull_sample(handoff->appsink, 0)) {
      if (latest != nullptr) gst_sample_unref(latest);
      latest = sample;
    }
    if (latest != nullptr) {
      handoff->player->showSample(latest);
      gst_sample_unref(latest);
    }
    return G_SOURCE_REMOVE;
  }

  static void release(gpointer data) { delete static_cast<std::shared_ptr<FrameHandoff>*>(data); }
};

GStreamerMediaPlayer::GStreamerMediaPlayer() = default;

GStreamerMediaPlayer::~GStreamerMediaPlayer() { teardown(); }

void GStreamerMediaPlayer::replaceCurrentItem(const std::optional<std::string>& url) {
  teardown();
  setRate(0);
  if (auto sink = sink_.lock()) sink->clearFrame();
  setCurrentItem(url);
  if (!url) return;
  if (const auto& error = initialisationError()) {
    setError(*error);
    return;
  }
  if (!gst_uri_is_valid(url->c_str())) {
    setError("Not a playable URL: " + *url);
    return;
  }
  startPipeline(*url);
}

void GStreamerMediaPlayer::startPipeline(const std::string& url) {
  GstElement* playbin = gst_element_factory_make("playbin3", nullptr);
  GstElement* appsink = gst_element_factory_make("appsink", nullptr);
  if (playbin == nullptr || appsink == nullptr) {
    if (playbin != nullptr) gst_object_unref(playbin);
    if (appsink != nullptr) gst_object_unref(appsink);
    setError("GStreamer lacks the playbin3 or appsink element");
    return;
  }
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
  g_object_set(appsink, "caps", caps, "max-buffers", 1u, "drop", TRUE, "sync", TRUE, "emit-signals", FALSE,
               nullptr);
  gst_caps_unref(caps);
  g_object_set(playbin, "uri", url.c_str(), "video-sink", appsink, nullptr);
  pipeline_ = playbin;

  handoff_ = std::make_shared<FrameHandoff>();
  handoff_->player = this;
  handoff_->appsink = GST_APP_SINK(appsink);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &FrameHandoff::onNewSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, new std::shared_ptr<FrameHandoff>(handoff_),
                             &FrameHandoff::release);

  GstBus* bus = gst_element_get_bus(pipeline_);
  gst_bus_add_watch(
      bus,
      [](GstBus*, GstMessage* message, gpointer self) -> gboolean {
        static_cast<GStreamerMediaPlayer*>(self)->handleBusMessage(message);
        return G_SOURCE_CONTINUE;
      },
      this);
  gst_object_unref(bus);

  // An error while starting arrives on the bus as well.
  gst_element_set_state(pipeline_, wantsPlaying_ ? GST_STATE_PLAYING : GST_STATE_PAUSED);
}

void GStreamerMediaPlayer::teardown() {
  if (pipeline_ == nullptr) return;
  // Stopping joins the streaming threads, so no frame callback runs after this.
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  GstBus* bus = gst_element_get_bus(pipeline_);
  gst_bus_remove_watch(bus);
  gst_object_unref(bus);
  handoff_->player = nullptr;
  handoff_->appsink = nullptr;
  handoff_.reset();
  gst_object_unref(pipeline_);
  pipeline_ = nullptr;
  buffering_ = false;
}

void GStreamerMediaPlayer::play() {
  wantsPlaying_ = true;
  if (pipeline_ != nullptr && !error() && !buffering_) gst_element_set_state(pipeline_, GST_STATE_PLAYING);
}

void GStreamerMediaPlayer::pause() {
  wantsPlaying_ = false;
  if (pipeline_ != nullptr && !error()) gst_element_set_state(pipeline_, GST_STATE_PAUSED);
  setRate(0);
}

void GStreamerMediaPlayer::setVideoSink(std::weak_ptr<render::VideoFrameSink> sink) { sink_ = std::move(sink); }

void GStreamerMediaPlayer::fail(std::string description) {
  // The pipeline is left stopped; it goes with the item.
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  buffering_ = false;
  setRate(0);
  setLikelyToKeepUp(false);
  setError(std::move(description));
}

void GStreamerMediaPlayer::handleBusMessage(GstMessage* message) {
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
      GError* failure = nullptr;
      gst_message_parse_error(message, &failure, nullptr);
      std::string text = failure != nullptr && failure->message != nullptr ? failure->message : "Playback failed";
      g_clear_error(&failure);
      fail(std::move(text));
      break;
    }
    case GST_MESSAGE_EOS:
      wantsPlaying_ = false;
      setRate(0);
      break;
    case GST_MESSAGE_BUFFERING: {
      if (error()) break;
      gint percent = 100;
      gst_message_parse_buffering(message, &percent);
      buffering_ = percent < 100;
      // Playback waits while the buffer fills, then goes on by itself.
      if (wantsPlaying_) gst_element_set_state(pipeline_, buffering_ ? GST_STATE_PAUSED : GST_STATE_PLAYING);
      setLikelyToKeepUp(!buffering_);
      break;
    }
    case GST_MESSAGE_ASYNC_DONE:
      if (!buffering_ && !error()) setLikelyToKeepUp(true);
      break;
    case GST_MESSAGE_STATE_CHANGED: {
      if (GST_MESSAGE_SRC(message) != GST_OBJECT(pipeline_)) break;
      GstState newState = GST_STATE_VOID_PENDING;
      gst_message_parse_state_changed(message, nullptr, &newState, nullptr);
      if (newState == GST_STATE_PLAYING && wantsPlaying_) setRate(1);
      break;
    }
    default:
      break;
  }
}

void GStreamerMediaPlayer::showSample(GstSample* sample) {
  auto sink = sink_.lock();
  if (!sink) return;
  GstVideoInfo info;
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps)) return;
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) return;
  sink->pushFrame(GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                  static_cast<std::size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0)),
                  static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)));
  gst_video_frame_unmap(&frame);
}

}  // namespace platform::media
