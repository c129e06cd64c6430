#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::net {

/// Follows a GIF as its bytes arrive and keeps, of all it holds, only what its first image needs:
/// the header, the logical screen and its colour table, the last graphic control extension before
/// the image (its transparency), the image's descriptor, colour table and data, then the trailer.
///
/// Comments, application and plain-text extensions, and whatever follows the first image are
/// passed over without being kept, and the image data is packed into full sub-blocks, so that what
/// a decoder is handed grows with the image alone, never with the sub-blocks the file was cut into.
/// The work is linear in the bytes, however they are split.
class ImageGifFrame {
 public:
  enum class Status {
    needMore,   ///< the first image has not ended yet
    complete,   ///< `bytes()` is a whole GIF of the first image; later bytes are ignored
    malformed,  ///< the trailer or a stray byte came before any image; later bytes are ignored
  };
  /// How far right and down the first image reaches on the logical screen.
  struct Reach {
    std::int64_t right = 0;
    std::int64_t bottom = 0;
  };

  /// Takes the next bytes, from the file's first byte on; returns the status after them.
  Status add(std::span<const std::uint8_t> bytes);
  Status status() const { return status_; }
  /// Known once the first image's descriptor went by (before its data).
  const std::optional<Reach>& reach() const { return reach_; }
  /// The GIF rewritten as described above; whole once the status is `complete`.
  const std::vector<std::uint8_t>& bytes() const { return out_; }
  /// Hands over `bytes()`, leaving it empty.
  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  enum class Step {
    screen,        // the header and logical screen descriptor (13 bytes)
    globalTable,   // `remaining_` bytes of the global colour table
    introducer,    // an extension (0x21) or the image descriptor (0x2c)
    label,         // the extension's label
    subBlockSize,  // a sub-block's size byte in an extension (0: the extension ends)
    subBlockBody,  // `remaining_` bytes of an extension's sub-block
    descriptor,    // the image descriptor after its 0x2c (9 bytes)
    localTable,    // `remaining_` bytes of the local colour table
    codeSize,      // the LZW minimum code size
    dataSize,      // a sub-block's size byte in the image data (0: the image ends)
    dataBody,      // `remaining_` bytes of image data
  };

  void copy(std::span<const std::uint8_t> bytes, std::size_t& at);
  void appendData(std::span<const std::uint8_t> data);
  void descriptorRead();

  Status status_ = Status::needMore;
  Step step_ = Step::screen;
  std::size_t remaining_ = 13;  // "GIF89a", width, height, flags, background, aspect
  std::vector<std::uint8_t> out_;
  std::vector<std::uint8_t> descriptor_;
  std::vector<std::uint8_t> control_;  // the body of the last well-formed graphic control extension
  std::vector<std::uint8_t> reading_;  // the body of the graphic control extension being read
  bool controlExtension_ = false;      // the extension being read is a graphic control extension
  bool firstSubBlock_ = false;         // its next sub-block is its first
  std::size_t dataBlockAt_ = 0;        // where the size byte of the data sub-block being filled lies
  std::optional<Reach> reach_;
};

}  // namespace platform::net
