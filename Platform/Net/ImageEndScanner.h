#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Platform/Net/ImageHeader.h"

namespace platform::net {

/// Follows the structure of a PNG or JPEG as its bytes arrive, to tell whether the image ended
/// (a PNG's "IEND" chunk or a JPEG's end-of-image marker went by) and whether its decoder hands
/// out rows top to bottom, each once and final (not an interlaced PNG or a progressive JPEG).
///
/// It only walks the chunks and marker segments; it checks no checksum and decodes nothing.
/// Bytes may come in pieces of any size, the same answers come however the data is split.
class ImageEndScanner {
 public:
  /// `format` is PNG or JPEG.
  explicit ImageEndScanner(ImageHeader::Format format);

  /// Takes the next bytes of the image, from its first byte on.
  void add(std::span<const std::uint8_t> bytes);
  /// Whether the end chunk or marker went by.
  bool ended() const { return ended_; }
  /// Whether rows come out top to bottom in their final form; false until the PNG header chunk
  /// or the JPEG frame header went by.
  bool sequential() const { return sequential_; }

 private:
  enum class Step {
    skip,         // `remaining` bytes to pass over
    collect,      // `remaining` bytes to gather into `collected_`
    findMarker,   // JPEG: looking for 0xFF outside any segment
    markerCode,   // JPEG: the byte after 0xFF
  };

  void pngCollected();
  void jpegCollected();

  ImageHeader::Format format_;
  Step step_ = Step::skip;
  std::size_t remaining_ = 0;
  std::vector<std::uint8_t> collected_;
  std::uint8_t segmentType_ = 0;  // JPEG: the marker whose length or body is being read
  bool inChunkHeader_ = true;     // PNG: collecting a chunk's length and type (else its body)
  bool pngEndChunk_ = false;      // PNG: the chunk being passed over is "IEND"
  bool ended_ = false;
  bool sequential_ = false;
};

}  // namespace platform::net
