#pragma once

typedef struct _GstElement GstElement;

namespace platform::media {

/// The threads a libav video decoder gets for pictures `width` x `height`: 2 up to 1920x1080
/// pixels, otherwise 0 (libav's own choice: one per processor).
///
/// libav decodes a picture on each of its threads at once, so each thread past the first holds
/// back one more picture before the first comes out. With one thread per processor, that wait
/// was most of a live stream's start on an 8-processor machine (about 60 ms to the first
/// picture instead of about 35); two threads still decode 1080p far faster than it plays.
int decoderThreadsFor(int width, int height);

/// Makes each libav video decoder that `pipeline` (a playbin or playbin3) sets up take
/// `decoderThreadsFor` its stream's picture size, decided as the size becomes known and again
/// when it changes. Other decoders are left as they are. Safe from any thread.
void limitDecoderThreads(GstElement* pipeline);

}  // namespace platform::media
