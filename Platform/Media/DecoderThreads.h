#pragma once

typedef struct _GstElement GstElement;

namespace platform::media {

/// The threads a libav video decoder gets for a stream of `width` x `height` pictures at
/// `framesPerSecond` (0 or less when the stream does not say; counted as 60): 2 while that is at
/// most 1080p at 30 frames a second in pixels a second (720p at 60 is), otherwise 0 (libav's own
/// choice: one per processor).
///
/// libav decodes a picture on each of its threads at once, so each thread past the first holds
/// back one more picture before the first comes out. With one thread per processor, that wait
/// was most of a live stream's start on an 8-processor machine (about 60 ms to the first
/// picture instead of about 35); two threads keep up with such streams with room to spare, and
/// heavier ones keep every processor.
int decoderThreadsFor(int width, int height, double framesPerSecond);

/// Makes each libav video decoder that `pipeline` (a playbin or playbin3) sets up take
/// `decoderThreadsFor` its stream's picture size and frame rate, decided as the stream's format
/// becomes known and again when it changes. Other decoders are left as they are. Safe from any thread.
void limitDecoderThreads(GstElement* pipeline);

}  // namespace platform::media
