#include "Platform/Net/ImageEndScanner.h"

#include <algorithm>
#include <cstring>

namespace platform::net {
namespace {

constexpr std::size_t kPngSignatureSize = 8;
constexpr std::size_t kPngChunkHeaderSize = 8;  // length, type
constexpr std::size_t kPngChunkCrcSize = 4;
constexpr std::size_t kPngHeaderChunkSize = 13;
constexpr std::size_t kPngInterlaceAt = 12;

bool isJpegFrameHeader(std::uint8_t marker) {
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}
bool isProgressiveJpeg(std::uint8_t marker) {
  return marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
}
// Markers without a length: TEM, restarts and a stray start of image.
bool isStandaloneJpegMarker(std::uint8_t marker) { return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8); }

}  // namespace

ImageEndScanner::ImageEndScanner(ImageHeader::Format format)
    : format_(format), remaining_(format == ImageHeader::Format::png ? kPngSignatureSize : 2) {}

void ImageEndScanner::add(std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && !ended_) {
    switch (step_) {
      case Step::skip: {
        const std::size_t n = std::min(remaining_, bytes.size() - at);
        at += n;
        remaining_ -= n;
        if (remaining_ > 0) break;
        if (format_ == ImageHeader::Format::png) {
          if (pngEndChunk_) {
            ended_ = true;
          } else {
            step_ = Step::collect;
            remaining_ = kPngChunkHeaderSize;
            inChunkHeader_ = true;
          }
        } else {
          step_ = Step::findMarker;
        }
        break;
      }
      case Step::collect: {
        const std::size_t n = std::min(remaining_, bytes.size() - at);
        collected_.insert(collected_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        remaining_ -= n;
        if (remaining_ > 0) break;
        if (format_ == ImageHeader::Format::png) {
          pngCollected();
        } else {
          jpegCollected();
        }
        collected_.clear();
        break;
      }
      case Step::findMarker: {
        const void* found = std::memchr(bytes.data() + at, 0xff, bytes.size() - at);
        if (found == nullptr) {
          at = bytes.size();
        } else {
          at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes.data()) + 1;
          step_ = Step::markerCode;
        }
        break;
      }
      case Step::markerCode: {
        const std::uint8_t marker = bytes[at++];
        if (marker == 0xff) break;  // fill byte
        if (marker == 0x00 || isStandaloneJpegMarker(marker)) {
          step_ = Step::findMarker;  // a stuffed 0xFF in scan data, or a marker without a segment
        } else if (marker == 0xd9) {
          ended_ = true;
        } else {
          segmentType_ = marker;
          step_ = Step::collect;
          remaining_ = 2;
        }
        break;
      }
    }
  }
}

void ImageEndScanner::pngCollected() {
  if (!inChunkHeader_) {  // the header chunk's body
    sequential_ = collected_[kPngInterlaceAt] == 0;
    step_ = Step::skip;
    remaining_ = kPngChunkCrcSize;
    return;
  }
  const std::size_t length = (std::size_t{collected_[0]} << 24) | (std::size_t{collected_[1]} << 16) |
                             (std::size_t{collected_[2]} << 8) | std::size_t{collected_[3]};
  const auto type = std::span(collected_).subspan(4, 4);
  auto is = [&type](const char* name) { return std::memcmp(type.data(), name, 4) == 0; };
  if (is("IHDR") && length == kPngHeaderChunkSize) {
    inChunkHeader_ = false;
    step_ = Step::collect;
    remaining_ = length;
    return;
  }
  pngEndChunk_ = is("IEND");
  step_ = Step::skip;
  remaining_ = length + kPngChunkCrcSize;
}

void ImageEndScanner::jpegCollected() {
  const std::size_t length = (std::size_t{collected_[0]} << 8) | std::size_t{collected_[1]};
  if (isJpegFrameHeader(segmentType_)) sequential_ = !isProgressiveJpeg(segmentType_);
  if (length <= 2) {  // nothing after the length (or a malformed one): look for the next marker
    step_ = Step::findMarker;
    return;
  }
  step_ = Step::skip;
  remaining_ = length - 2;
}

}  // namespace platform::net
