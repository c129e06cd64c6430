#include "Platform/Net/ImageHeader.h"

#include <algorithm>
#include <array>

namespace platform::net {
namespace {

using Bytes = std::span<const std::uint8_t>;

ImageHeader needMore() { return {}; }
ImageHeader unsupported() { return {ImageHeader::Status::unsupported}; }
ImageHeader complete(ImageHeader::Format format, std::int64_t width, std::int64_t height) {
  return {ImageHeader::Status::complete, format, width, height};
}

std::uint32_t bigEndian32(Bytes b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}
std::uint32_t bigEndian16(Bytes b, std::size_t at) { return (std::uint32_t{b[at]} << 8) | b[at + 1]; }
std::uint32_t littleEndian16(Bytes b, std::size_t at) { return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8); }

// True when `bytes` agrees with `magic` as far as both go; `whole` tells whether all of it was seen.
bool startsLike(Bytes bytes, Bytes magic, bool& whole) {
  std::size_t n = std::min(bytes.size(), magic.size());
  whole = bytes.size() >= magic.size();
  return std::equal(magic.begin(), magic.begin() + static_cast<std::ptrdiff_t>(n), bytes.begin());
}

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::array<std::uint8_t, 4> kPngHeaderChunk{'I', 'H', 'D', 'R'};
constexpr std::array<std::uint8_t, 6> kGif87{'G', 'I', 'F', '8', '7', 'a'};
constexpr std::array<std::uint8_t, 6> kGif89{'G', 'I', 'F', '8', '9', 'a'};
constexpr std::array<std::uint8_t, 2> kJpegStart{0xff, 0xd8};

ImageHeader readPng(Bytes b) {
  // Signature, then the IHDR chunk: length (4), type (4), width (4), height (4).
  if (b.size() < 24) return needMore();
  bool whole = false;
  if (!startsLike(b.subspan(12), kPngHeaderChunk, whole)) return unsupported();
  std::uint32_t width = bigEndian32(b, 16);
  std::uint32_t height = bigEndian32(b, 20);
  if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) return unsupported();
  return complete(ImageHeader::Format::png, width, height);
}

ImageHeader readGif(Bytes b) {
  if (b.size() < 10) return needMore();
  std::uint32_t width = littleEndian16(b, 6);
  std::uint32_t height = littleEndian16(b, 8);
  if (width == 0 || height == 0) return unsupported();
  return complete(ImageHeader::Format::gif, width, height);
}

bool isStartOfFrame(std::uint8_t marker) {
  // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

ImageHeader readJpeg(Bytes b) {
  std::size_t at = 2;
  while (true) {
    if (at + 2 > b.size()) return needMore();
    if (b[at] != 0xff) return unsupported();
    std::uint8_t marker = b[at + 1];
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xd8 || marker == 0xd9 || marker == 0xda || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      // Start/end of image or of scan before any frame header: nothing to size the image by.
      return unsupported();
    }
    if (at + 4 > b.size()) return needMore();
    std::size_t length = bigEndian16(b, at + 2);
    if (length < 2) return unsupported();
    if (isStartOfFrame(marker)) {
      // Segment: length (2), precision (1), height (2), width (2).
      if (length < 7) return unsupported();
      if (at + 9 > b.size()) return needMore();
      std::uint32_t height = bigEndian16(b, at + 5);
      std::uint32_t width = bigEndian16(b, at + 7);
      if (width == 0 || height == 0) return unsupported();
      return complete(ImageHeader::Format::jpeg, width, height);
    }
    at += 2 + length;
  }
}

}  // namespace

ImageHeader ImageHeader::read(Bytes bytes) {
  bool whole = false;
  if (startsLike(bytes, kPngSignature, whole)) return whole ? readPng(bytes) : needMore();
  bool whole87 = false;
  bool like87 = startsLike(bytes, kGif87, whole87);
  if (like87 || startsLike(bytes, kGif89, whole)) return (like87 ? whole87 : whole) ? readGif(bytes) : needMore();
  if (startsLike(bytes, kJpegStart, whole)) return whole ? readJpeg(bytes) : needMore();
  return unsupported();
}

}  // namespace platform::net
