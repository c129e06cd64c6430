#include "Platform/Media/GStreamerMediaPlayer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "Platform/Media/AudioDevices.h"
#include "Platform/Media/DecoderThreads.h"
#include "Platform/Media/GStreamerAddressGuard.h"
#include "Platform/Media/MediaFramework.h"
#include "Platform/Media/PipelineErrorText.h"
#include "Platform/Media/PipelineTeardown.h"
#include "Platform/Media/PipelinesAtExit.h"
#include "Platform/Media/PlaylistAddresses.h"
#include "Platform/Media/StreamSource.h"
#include "Platform/Net/HttpUrl.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::media {

namespace {

// The first of `elements` that GStreamer does not have.
const GStreamerMediaPlayer::RequiredElement* firstMissing(
    const std::vector<GStreamerMediaPlayer::RequiredElement>& elements) {
  for (const auto& required : elements) {
    GstElementFactory* factory = gst_element_factory_find(required.element.c_str());
    if (factory == nullptr) return &required;
    gst_object_unref(factory);
  }
  return nullptr;
}

// The player's GStreamer debug category ("otvmediaplayer"), for what it tells only when asked.
GstDebugCategory* mediaPlayerCategory() {
  static GstDebugCategory* category = [] {
    GstDebugCategory* made = nullptr;
    GST_DEBUG_CATEGORY_INIT(made, "otvmediaplayer", 0, "OrvaneTV media player");
    return made;
  }();
  return category;
}

// Whether `bin` holds a fakesink: autoaudiosink falls back to one when no device opens.
bool holdsFakeSink(GstElement* bin) {
  bool found = false;
  GstIterator* children = gst_bin_iterate_sinks(GST_BIN(bin));
  GValue item = G_VALUE_INIT;
  while (!found && gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
    GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
    found = factory != nullptr && std::string_view(GST_OBJECT_NAME(factory)) == "fakesink";
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(children);
  return found;
}

// Whether sound can go to the default audio output; decided once per process. Without any
// device to open, the default output is not even tried: its tries would print ALSA's error
// lines. The choice is told to GStreamer's debug log only.
bool defaultAudioOutputWorks() {
  static const bool works = [] {
    const char* forced = g_getenv("OTV_FAKE_AUDIO_SINK");
    if (forced != nullptr && std::string_view(forced) == "1") return false;
    if (!audioOutputMayOpen(AudioDevicePlaces::ofThisProcess())) {
      GST_CAT_INFO(mediaPlayerCategory(), "no audio device: the sound goes to a fakesink");
      return false;
    }
    GstElement* probe = gst_element_factory_make("autoaudiosink", nullptr);
    if (probe == nullptr) return false;
    bool ready = gst_element_set_state(probe, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS && !holdsFakeSink(probe);
    gst_element_set_state(probe, GST_STATE_NULL);
    gst_object_unref(probe);
    if (!ready)
      GST_CAT_INFO(mediaPlayerCategory(), "the default audio output does not open: the sound goes to a fakesink");
    return ready;
  }();
  return works;
}

GstElement* makeAudioSink() {
  if (defaultAudioOutputWorks()) return gst_element_factory_make("autoaudiosink", nullptr);
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  if (sink != nullptr) g_object_set(sink, "sync", TRUE, nullptr);
  return sink;
}

// playbin's own flags but the software colour balance: nothing adjusts the colours, and its
// balance element, with the conversion it brings, stood in every picture's way (the chain to the
// video sink is built only once the first picture is decoded, so it delayed the first one).
constexpr const char* kPlayFlags = "video+audio+text+soft-volume+deinterlace";

}  // namespace

const std::vector<GStreamerMediaPlayer::RequiredElement>& GStreamerMediaPlayer::defaultRequiredElements() {
  static const std::vector<RequiredElement> elements = {
      {"playbin", "gstreamer1.0-plugins-base"},      {"appsink", "gstreamer1.0-plugins-base"},
      {"videoconvert", "gstreamer1.0-plugins-base"}, {"hlsdemux", "gstreamer1.0-plugins-bad"},
      {"tsdemux", "gstreamer1.0-plugins-bad"},       {"avdec_h264", "gstreamer1.0-libav"},
      {"avdec_aac", "gstreamer1.0-libav"},
  };
  return elements;
}

// Carries frames from the streaming thread to the main context. The streaming thread only
// flips `pending` and schedules one idle callback while none is waiting; the appsink keeps
// only the newest sample, which the main thread pulls. The item's first picture is taken from
// the preroll, as soon as it is decoded: it shows before the pipeline plays (and in a paused
// item), instead of waiting for the clock to reach it. Later prerolls (after a pause or while
// buffering) show nothing, so a held picture stays the one that was playing. `player`,
// `appsink` and `firstPictureShown` are used on the main thread only; `player` and `appsink`
// are cleared when the pipeline goes.
struct GStreamerMediaPlayer::FrameHandoff {
  std::atomic<bool> pending{false};
  GStreamerMediaPlayer* player = nullptr;
  GstAppSink* appsink = nullptr;
  bool firstPictureShown = false;

  static GstFlowReturn onFrame(GstAppSink*, gpointer data) {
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
    // Before any sample: pulling a sample drops the preroll.
    GstSample* latest = handoff->firstPictureShown ? nullptr : gst_app_sink_try_pull_preroll(handoff->appsink, 0);
    while (GstSample* sample = gst_app_sink_try_pull_sample(handoff->appsink, 0)) {
      if (latest != nullptr) gst_sample_unref(latest);
      latest = sample;
    }
    if (latest != nullptr) {
      handoff->firstPictureShown = true;
      handoff->player->showSample(latest);
      gst_sample_unref(latest);
    }
    return G_SOURCE_REMOVE;
  }

  static void release(gpointer data) { delete static_cast<std::shared_ptr<FrameHandoff>*>(data); }
};

// Counts the buffers that reach the player's sinks, as progress: the streaming threads count,
// the main thread reads the count. The first buffer is told to the player through one idle
// callback on the main context. `player` is used on the main thread only and cleared when the
// pipeline goes.
struct GStreamerMediaPlayer::SinkProgress {
  std::atomic<std::uint64_t> buffers{0};
  GStreamerMediaPlayer* player = nullptr;

  static GstPadProbeReturn onBuffer(GstPad*, GstPadProbeInfo*, gpointer data) {
    const auto& progress = *static_cast<std::shared_ptr<SinkProgress>*>(data);
    if (progress->buffers.fetch_add(1) == 0) {
      GSource* source = g_idle_source_new();
      g_source_set_priority(source, G_PRIORITY_DEFAULT);
      g_source_set_callback(source, &SinkProgress::tellArrival, new std::shared_ptr<SinkProgress>(progress),
                            &SinkProgress::release);
      g_source_attach(source, nullptr);
      g_source_unref(source);
    }
    return GST_PAD_PROBE_OK;
  }

  static gboolean tellArrival(gpointer data) {
    const auto& progress = *static_cast<std::shared_ptr<SinkProgress>*>(data);
    if (progress->player != nullptr) progress->player->mediaDidArrive();
    return G_SOURCE_REMOVE;
  }

  static void release(gpointer data) { delete static_cast<std::shared_ptr<SinkProgress>*>(data); }
};

GStreamerMediaPlayer::GStreamerMediaPlayer() : GStreamerMediaPlayer(Options{}) {}

GStreamerMediaPlayer::GStreamerMediaPlayer(Options options) : options_(std::move(options)) { MediaFramework::start(); }

GStreamerMediaPlayer::~GStreamerMediaPlayer() { teardown(); }

void GStreamerMediaPlayer::replaceCurrentItem(const std::optional<std::string>& url) {
  ++itemNumber_;
  teardownRecheck_.cancel();
  teardownWaitSince_.reset();
  teardown();
  if (auto sink = sink_.lock()) sink->clearFrame();
  setCurrentItem(url);
  if (!url) return;
  // Only http and https reach GStreamer: any other scheme would make it read a file, bind a
  // socket or read a descriptor of the host process. The address is not repeated: it may carry
  // tokens.
  if (const auto fault = net::httpUrlFault(*url)) {
    std::string text = "refused a stream address: " + *fault;
    runtime::Log::line("GStreamerMediaPlayer: " + text);
    fail(std::move(text));
    return;
  }
  if (!MediaFramework::isReady()) {
    // The item starts once GStreamer has; the main loop turns meanwhile.
    MediaFramework::whenReady([this, alive = liveness_.watch(), item = itemNumber_, url = *url] {
      if (alive.isAlive() && item == itemNumber_) startItem(url);
    });
    return;
  }
  startItem(*url);
}

void GStreamerMediaPlayer::startItem(const std::string& url) {
  if (const auto& error = MediaFramework::error()) {
    fail(pipelineErrorText(*error));
    return;
  }
  if (const RequiredElement* missing = firstMissing(options_.requiredElements)) {
    std::string text =
        "GStreamer element " + missing->element + " is missing: install the Debian package " + missing->debianPackage;
    runtime::Log::line("GStreamerMediaPlayer: " + text);
    fail(std::move(text));
    return;
  }
  // Pipelines that do not stop fill no queue and no table without end: past the bounds no stream
  // starts (PipelineTeardown.h). While too many only wait to be stopped, as when a host replaces
  // many streams at once on a busy machine, the item waits for the stopping threads to take them,
  // looking again every `kTeardownRecheckSeconds`, for at most `kTeardownWaitSeconds`.
  if (std::optional<PipelineTeardown::Refusal> refusal = PipelineTeardown::refusal()) {
    runtime::RunLoop& loop = runtime::RunLoop::main();
    if (!teardownWaitSince_) teardownWaitSince_ = loop.now();
    if (refusal->passes && loop.now() - *teardownWaitSince_ < kTeardownWaitSeconds) {
      teardownRecheck_ = loop.schedule(kTeardownRecheckSeconds, false,
                                       [this, alive = liveness_.watch(), item = itemNumber_, url] {
                                         if (alive.isAlive() && item == itemNumber_) startItem(url);
                                       });
      return;
    }
    runtime::Log::line("GStreamerMediaPlayer: " + refusal->text);
    fail(std::move(refusal->text));
    return;
  }
  startPipeline(url);
}

void GStreamerMediaPlayer::startPipeline(const std::string& url) {
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  GstElement* appsink = gst_element_factory_make("appsink", nullptr);
  GstElement* audioSink = makeAudioSink();
  if (playbin == nullptr || appsink == nullptr || audioSink == nullptr) {
    for (GstElement* element : {playbin, appsink, audioSink})
      if (element != nullptr) gst_object_unref(gst_object_ref_sink(element));
    fail("GStreamer could not make the playbin, appsink or audio sink element");
    return;
  }
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
  g_object_set(appsink, "caps", caps, "max-buffers", 1u, "drop", TRUE, "sync", TRUE, "emit-signals", FALSE, nullptr);
  gst_caps_unref(caps);
  // Every address of the stream goes through the player's own source element.
  const std::string address = streamAddress(url);
  g_object_set(playbin, "uri", address.c_str(), "video-sink", appsink, "audio-sink", audioSink, nullptr);
  limitDecoderThreads(playbin);
  gst_util_set_object_arg(G_OBJECT(playbin), "flags", kPlayFlags);
  guardAddresses(playbin);
  routeRefusals(playbin);
  pipeline_ = playbin;
  PipelinesAtExit::add(pipeline_);

  handoff_ = std::make_shared<FrameHandoff>();
  handoff_->player = this;
  handoff_->appsink = GST_APP_SINK(appsink);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &FrameHandoff::onFrame;
  callbacks.new_preroll = &FrameHandoff::onFrame;
  gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, new std::shared_ptr<FrameHandoff>(handoff_),
                             &FrameHandoff::release);
  progress_ = std::make_shared<SinkProgress>();
  progress_->player = this;
  watchSink(appsink);
  watchSink(audioSink);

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
  gst_element_set_state(pipeline_, playRequested_ ? GST_STATE_PLAYING : GST_STATE_PAUSED);
  watchProgress();
}

void GStreamerMediaPlayer::watchSink(GstElement* sink) {
  GstPad* pad = gst_element_get_static_pad(sink, "sink");
  if (pad == nullptr) return;
  gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                    &SinkProgress::onBuffer, new std::shared_ptr<SinkProgress>(progress_), &SinkProgress::release);
  gst_object_unref(pad);
}

void GStreamerMediaPlayer::teardown() {
  if (pipeline_ == nullptr) return;
  // Nothing of this player stays reachable from the pipeline: no bus message reaches it, and a
  // frame or first buffer the streaming threads still hand over finds no player.
  GstBus* bus = gst_element_get_bus(pipeline_);
  gst_bus_remove_watch(bus);
  gst_object_unref(bus);
  handoff_->player = nullptr;
  handoff_->appsink = nullptr;
  handoff_.reset();
  PipelinesAtExit::remove(pipeline_);
  progress_->player = nullptr;
  progress_.reset();
  // Stopping joins the streaming threads: that happens off the main loop.
  PipelineTeardown::stopAndRelease(std::exchange(pipeline_, nullptr));
  buffering_ = false;
  mediaArrived_ = false;
  itemStarted_ = false;
  stopWatchingProgress();
}

void GStreamerMediaPlayer::play() {
  if (!currentItemCanPlay()) return;
  playRequested_ = true;
  // An item that has not started yet plays once its media is there (updateLikelyToKeepUp).
  if (itemStarted_) setRate(1);
  if (pipeline_ != nullptr && !buffering_) gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  watchProgress();
}

void GStreamerMediaPlayer::pause() {
  playRequested_ = false;
  stopWatchingProgress();
  setRate(0);
  if (pipeline_ != nullptr && !error()) gst_element_set_state(pipeline_, GST_STATE_PAUSED);
}

void GStreamerMediaPlayer::setVideoSink(std::weak_ptr<render::VideoFrameSink> sink) { sink_ = std::move(sink); }

void GStreamerMediaPlayer::fail(std::string description) {
  // The pipeline goes at once, stopped and freed off the main loop: its stop (a demuxer letting go
  // of a playlist of many segments took over half a second) holds no turn, and what it held is
  // not kept for the failed item.
  teardown();
  // A failed item plays only once replaced, and then only when asked again.
  playRequested_ = false;
  stopWatchingProgress();
  failCurrentItem(std::move(description));
}

void GStreamerMediaPlayer::mediaDidArrive() {
  mediaArrived_ = true;
  updateLikelyToKeepUp();
}

void GStreamerMediaPlayer::updateLikelyToKeepUp() {
  const bool likely = mediaArrived_ && !buffering_ && !error();
  if (likely) {
    itemStarted_ = true;
    // The rate comes first: an observer of the rate hears the item play before it hears it
    // keep up.
    if (playRequested_) setRate(1);
  }
  setLikelyToKeepUp(likely);
}

void GStreamerMediaPlayer::watchProgress() {
  if (progressCheck_.isValid() || !playRequested_ || pipeline_ == nullptr || !currentItemCanPlay()) return;
  buffersAtLastProgress_ = progress_->buffers.load();
  lastProgressAt_ = runtime::RunLoop::main().now();
  // Checked a few times within the limit, at least once a second.
  const double period = std::clamp(options_.stallSeconds / 4, 0.05, 1.0);
  progressCheck_ = runtime::RunLoop::main().schedule(period, true, [this] { checkProgress(); });
}

void GStreamerMediaPlayer::stopWatchingProgress() { progressCheck_.cancel(); }

void GStreamerMediaPlayer::checkProgress() {
  const std::uint64_t buffers = progress_->buffers.load();
  const double now = runtime::RunLoop::main().now();
  if (buffers != buffersAtLastProgress_) {
    buffersAtLastProgress_ = buffers;
    lastProgressAt_ = now;
    return;
  }
  if (now - lastProgressAt_ < options_.stallSeconds) return;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", options_.stallSeconds);
  std::string text = std::string("the stream made no progress for ") + seconds + " s";
  runtime::Log::line("GStreamerMediaPlayer: " + text);
  fail(std::move(text));
}

void GStreamerMediaPlayer::handleBusMessage(GstMessage* message) {
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
      // The first error tells why the item failed; the elements it stopped may add their own.
      if (error()) break;
      GError* failure = nullptr;
      gst_message_parse_error(message, &failure, nullptr);
      std::string text = pipelineErrorText(failure != nullptr && failure->message != nullptr ? failure->message : "");
      if (const std::optional<std::string> refusal = addressRefusalText(failure)) {
        text = *refusal;
        runtime::Log::line("GStreamerMediaPlayer: " + text);
      }
      g_clear_error(&failure);
      fail(std::move(text));
      break;
    }
    case GST_MESSAGE_EOS:
      // An ended item plays only once replaced, and then only when asked again.
      playRequested_ = false;
      stopWatchingProgress();
      endCurrentItem();
      break;
    case GST_MESSAGE_BUFFERING: {
      if (error()) break;
      gint percent = 100;
      gst_message_parse_buffering(message, &percent);
      buffering_ = percent < 100;
      // A full buffer holds media, whether or not it reached a sink yet.
      if (!buffering_) mediaArrived_ = true;
      // Playback waits while the buffer fills, then goes on by itself.
      if (playRequested_) gst_element_set_state(pipeline_, buffering_ ? GST_STATE_PAUSED : GST_STATE_PLAYING);
      updateLikelyToKeepUp();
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
  // The mapping holds the buffer: the sink may keep showing the decoded picture where it lies
  // until the next one instead of copying it, as a video sink keeps its last buffer.
  auto mapped = std::make_unique<GstVideoFrame>();
  if (!gst_video_frame_map(mapped.get(), &info, buffer, GST_MAP_READ)) return;
  std::shared_ptr<GstVideoFrame> frame(mapped.release(), [](GstVideoFrame* held) {
    gst_video_frame_unmap(held);
    delete held;
  });
  render::VideoFrame picture;
  picture.width = GST_VIDEO_FRAME_WIDTH(frame.get());
  picture.height = GST_VIDEO_FRAME_HEIGHT(frame.get());
  picture.stride = static_cast<std::size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(frame.get(), 0));
  picture.bgrx = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(frame.get(), 0));
  picture.owner = std::move(frame);
  sink->showFrame(std::move(picture));
}

}  // namespace platform::media
