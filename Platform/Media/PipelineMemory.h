#pragma once

typedef struct _GstElement GstElement;

namespace platform::media {

/// Once `pipeline` is freed, the memory its elements let go of goes back to the system.
///
/// The C library keeps what a process frees for its next allocations, and a demuxer's playlist
/// of many segments is freed as that many small blocks among others still in use: the process
/// kept about 60 MiB after a playlist of 100,000 segments (hundreds of MiB after a million) to the
/// end of its run. When the pipeline's last reference goes on a thread other than the one that
/// made it (the teardown thread: PipelineTeardown.h), the C library is told to hand its free
/// pages back (`malloc_trim`), there: that walk took up to 0.8 s after 100,000 segments, while
/// the main loop's turns stayed short. Freed on the thread that made it (the main loop),
/// nothing is handed back. Call on the thread that makes the pipeline, once per pipeline.
void returnMemoryOnceFreed(GstElement* pipeline);

}  // namespace platform::media
