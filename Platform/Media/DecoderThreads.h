#pragma once

typedef struct _GstElement GstElement;

namespace platform::media {

/// The threads a libav video decoder gets for a stream of `width` x `height` pictures at
/// `framesPerSecond` (0 or less when the stream does not say; counted as 60), in pixels a second:
/// 1 up to 720p at 30 frames a second (360p at 60 is), 2 up to 1080p at 30 (720p at 60 is),
/// otherwise 0 (libav's own choice: one per processor).
///
/// libav decodes a picture on each of its threads at once, so each thread past the first holds
/// back one more picture before the first comes out, and each one is set up before the first
/// picture. With one thread per processor, that wait was most of a live stream's start on an
/// 8-processor machine (about 60 ms to the first picture instead of about 35). One thread
/// decodes up to 720p at 30 with room to spare and starts such a stream about 4 ms sooner than
/// two; two keep up with 1080p at 30, and heavier streams keep every processor.
int decoderThreadsFor(int width, int height, double framesPerSecond);

/// Makes each libav video decoder that `pipeline` (a playbin or playbin3) sets up take
/// `decoderThreadsFor` its stream's picture size and frame rate, decided as the stream's format
/// becomes known and again when it changes. Other decoders are left as they are. Safe from any thread.
void limitDecoderThreads(GstElement* pipeline);

}  // namespace platform::media
