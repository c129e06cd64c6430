#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Media/MediaPlayer.h"
#include "Platform/Runtime/LivenessToken.h"
#include "Platform/Runtime/Timer.h"

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;
typedef struct _GstSample GstSample;

namespace platform::media {

/// The media player on GStreamer's `playbin`, one pipeline per item.
///
/// Everything it reports reaches the main thread through GLib's default main context (the main
/// run loop): bus messages through a bus watch, and decoded frames, converted to BGRx, through an
/// `appsink` that keeps only the newest frame, so a busy main loop skips frames instead of
/// queueing them. Frames go to the sink with `showFrame`, each holding its decoded buffer, so a
/// sink may show it without a copy. An item's first picture is shown as soon as it is decoded
/// (the preroll), before the pipeline plays and also while the item stays paused. Video decoders
/// get few threads for streams up to 1080p at 30 frames a second (see decoderThreadsFor), so the
/// first picture is not held back behind a picture per processor. Rate and
/// likely-to-keep-up follow the rules of MediaPlayer. Media has arrived once a buffer of the item
/// reached a sink (the first picture, or the first sound) or buffering reached 100 %; neither
/// the pipeline's states nor a finished preroll count, since a pipeline whose demuxer has not
/// found its streams yet gets there without one byte of media. The item is likely to keep up once
/// media has arrived, unless it buffers: buffering below 100 % holds the pipeline paused and makes
/// the item not likely to keep up until the buffer is full. A stream that cannot be played, a
/// missing GStreamer element or GStreamer failing to start shows as the item's `error`, in words on
/// one line (pipelineErrorText: never GStreamer's debug text); the failed item's pipeline is let go
/// at once, stopped and freed off the main loop (PipelineTeardown.h). While the pipelines let go
/// of are past the teardown's bounds (too many set aside because their stop never ended, or
/// waiting to be stopped), an item fails at its start instead of making a pipeline, with the
/// teardown's words ("no new stream: 4 pipelines whose stop never ended are set aside") and one
/// console line saying the same; a later item starts once the teardown is back within them. Once
/// destroyed it calls nothing.
///
/// Stalls: while asked to play an item that has neither failed nor ended, the player expects
/// progress, a buffer reaching one of its sinks. After `Options::stallSeconds` without one (from
/// `play()`, from the item's start, or from the last buffer; time paused does not count), the
/// item fails with "the stream made no progress for N s", as any other failure of the stream:
/// a master playlist that never comes, a host that never answers, a server that sends part of a
/// segment and holds the connection, a demuxer that retries for ever. The time limit of each
/// request (StreamSource.h) may fail the item first.
///
/// GStreamer starts on a thread of its own when the process's first player is made
/// (MediaFramework.h): the main loop turns while it reads or scans its plugins. An item set
/// before then waits for it (not likely to keep up meanwhile; `play` and `pause` set the rate as
/// ever) and starts from a main-loop event once GStreamer is ready, unless it was replaced first.
///
/// Why not `playbin3`: in GStreamer 1.22 its parts abort the process. Its `decodebin3` crashes
/// (or aborts on an internal assertion) when its pipeline is stopped while it is still starting
/// (MP4 over HTTP stopped within 300 ms of its start, within a few dozen starts). And for HLS it
/// takes the `hlsdemux2` demuxer, whose downloader mishandles a request that fails without an
/// HTTP answer (a server stopped or frozen mid-stream; GStreamer's log then says "Did not find
/// transfer ... in the active transfer list" for each) and later aborts the process on a freed
/// mutex in one of libsoup's callbacks, or corrupts the heap. `playbin` survives both: it
/// plays HLS with the older `hlsdemux`, which makes a source element for every address it
/// fetches, so all of them reach the player's own (StreamSource.h).
///
/// Sound: GStreamer's default audio output (`autoaudiosink`). When the environment variable
/// OTV_FAKE_AUDIO_SINK is "1" (the test harness sets it), when the machine offers no device
/// (no sound server socket, no ALSA playback device: see AudioDevices.h), or when the default
/// output cannot reach the READY state on a real device, the sound goes to a `fakesink`
/// synchronised to the pipeline clock, so playback keeps its real pace. Without a device the
/// default output is not tried, so ALSA prints nothing; the choice shows only in GStreamer's
/// debug log (category "otvmediaplayer", GST_DEBUG=otvmediaplayer:4). It is made once per process,
/// at the first item.
///
/// Only http and https addresses with a host reach GStreamer: any other item (another scheme
/// such as file, udp or fd, no host, or text that is no URL) fails within `replaceCurrentItem`,
/// as an item that cannot play does, with an error saying why and one console line
/// ("GStreamerMediaPlayer: refused a stream address: not http or https"); neither names the
/// address. Every byte of the stream is fetched by the player's own source element
/// (StreamSource.h), under the SDK's bounds: the item's address, and the variants, renditions,
/// reloads, keys and segments its playlists name. A playlist naming any other address fails
/// the item the same way, from a main-loop event, whichever playlist it is (the first, a variant
/// or a reload); a playlist longer than 16 MiB as decoded fails it too ("refused a playlist
/// larger than 16 MiB"), as does one listing more than 100000 segments ("refused a playlist of
/// more than 100000 segments") and a DASH or Smooth Streaming manifest ("refused an adaptive
/// stream other than HLS"). A source the pipeline makes for any address outside the player's
/// source never starts. See GStreamerAddressGuard.h.
///
/// Before an item starts, the elements in `requiredElements` are looked up; the first one
/// missing fails the item with an error naming it and the Debian package that provides it, and
/// one console line saying the same.
class GStreamerMediaPlayer final : public MediaPlayer {
 public:
  /// A GStreamer element the player needs, and the Debian package that provides it.
  struct RequiredElement {
    std::string element;
    std::string debianPackage;
  };
  /// playbin, appsink, videoconvert, hlsdemux, tsdemux, avdec_h264, avdec_aac.
  static const std::vector<RequiredElement>& defaultRequiredElements();

  /// The longest a player asked to play goes without progress before its item fails, in seconds.
  static constexpr double kStallSeconds = 45;
  /// While too many let-go pipelines wait to be stopped (PipelineTeardown.h), a new item waits for
  /// them to be taken, looking again this often, for at most this long, then starts or fails with
  /// the teardown's words. While too many stops are set aside, it fails at once.
  static constexpr double kTeardownRecheckSeconds = 0.05;
  static constexpr double kTeardownWaitSeconds = 10;

  /// What a player checks and how long it waits; the defaults are the SDK's.
  struct Options {
    /// Looked up before each item starts.
    std::vector<RequiredElement> requiredElements = defaultRequiredElements();
    /// See "Stalls" above; tests give a shorter one.
    double stallSeconds = kStallSeconds;
  };

  GStreamerMediaPlayer();
  explicit GStreamerMediaPlayer(Options options);
  ~GStreamerMediaPlayer() override;
  GStreamerMediaPlayer(const GStreamerMediaPlayer&) = delete;
  GStreamerMediaPlayer& operator=(const GStreamerMediaPlayer&) = delete;

  void replaceCurrentItem(const std::optional<std::string>& url) override;
  void play() override;
  void pause() override;
  void setVideoSink(std::weak_ptr<render::VideoFrameSink> sink) override;

 private:
  struct FrameHandoff;
  struct SinkProgress;

  void startItem(const std::string& url);
  void startPipeline(const std::string& url);
  void watchSink(GstElement* sink);
  void teardown();
  void handleBusMessage(GstMessage* message);
  void fail(std::string description);
  void showSample(GstSample* sample);
  /// A buffer of the item reached a sink for the first time.
  void mediaDidArrive();
  /// Likely to keep up once media arrived and while not buffering; the rate follows a play
  /// that waited for it.
  void updateLikelyToKeepUp();
  /// Watches for progress while the item should play, and stops watching when it should not.
  void watchProgress();
  void stopWatchingProgress();
  void checkProgress();

  Options options_;
  GstElement* pipeline_ = nullptr;
  std::shared_ptr<FrameHandoff> handoff_;
  std::shared_ptr<SinkProgress> progress_;
  std::weak_ptr<render::VideoFrameSink> sink_;
  bool buffering_ = false;
  std::uint64_t itemNumber_ = 0;  // counts the items set: an item waiting for GStreamer may be replaced
  runtime::LivenessToken liveness_;
  /// `play()` was called since the last `pause()`: the rate is 1, or becomes 1 when the item
  /// starts.
  bool playRequested_ = false;
  /// A buffer of the current item reached a sink, or buffering reached 100 %.
  bool mediaArrived_ = false;
  /// The current item has been likely to keep up: `play()` makes the rate 1 at once.
  bool itemStarted_ = false;
  /// While the item waits for let-go pipelines to be taken for stopping: since when, and its next
  /// look.
  std::optional<double> teardownWaitSince_;
  runtime::Timer teardownRecheck_;
  /// While watching for progress: the sink buffers counted at the last progress, and when.
  runtime::Timer progressCheck_;
  std::uint64_t buffersAtLastProgress_ = 0;
  double lastProgressAt_ = 0;
};

}  // namespace platform::media
