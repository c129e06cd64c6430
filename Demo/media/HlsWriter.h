#pragma once

#include <cstdint>
#include <string>

typedef struct _GstElement GstElement;

namespace demo {

/// Encodes pictures into HLS: H.264 video in 2-second MPEG-TS segments "segmentNN.ts" with a
/// finished playlist "playlist.m3u8" in one folder, with a quiet crowd murmur as its sound.
///
/// Pictures go in one at a time as Cairo RGB24 data (width x height, 4 bytes a pixel) at
/// `framesPerSecond`; `finish` ends the stream and waits until every file is written. A run that
/// goes well writes nothing to stderr: the build shows what the media tool prints.
class HlsWriter {
 public:
  HlsWriter(const std::string& folder, int width, int height, int framesPerSecond, double seconds);
  ~HlsWriter();
  HlsWriter(const HlsWriter&) = delete;
  HlsWriter& operator=(const HlsWriter&) = delete;

  /// Empty when the pipeline runs; else what went wrong.
  const std::string& problem() const { return problem_; }
  /// Hands over the next picture; false once the pipeline has failed.
  bool push(const unsigned char* pixels, int stride);
  /// Ends the stream; true once the playlist and every segment are written.
  bool finish();

 private:
  bool failed();

  GstElement* pipeline_ = nullptr;
  GstElement* source_ = nullptr;
  int width_;
  int height_;
  int framesPerSecond_;
  std::int64_t frames_ = 0;
  std::string problem_;
};

}  // namespace demo
