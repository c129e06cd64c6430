#include "Platform/Net/ImageGifFrame.h"

#include <algorithm>

namespace platform::net {
namespace {

constexpr std::size_t kDescriptorSize = 9;  // left, top, width, height, flags (after the 0x2c)
constexpr std::size_t kControlSize = 4;     // flags, delay, transparent index
constexpr std::size_t kFullSubBlock = 255;
constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImage = 0x2c;
constexpr std::uint8_t kTrailer = 0x3b;
constexpr std::uint8_t kGraphicControl = 0xf9;

std::size_t colorTableSize(std::uint8_t flags) { return (flags & 0x80) != 0 ? 3u << ((flags & 0x07) + 1) : 0; }

}  // namespace

ImageGifFrame::Status ImageGifFrame::add(std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && status_ == Status::needMore) {
    switch (step_) {
      case Step::screen:
        copy(bytes, at);
        if (remaining_ == 0) {
          step_ = Step::globalTable;
          remaining_ = colorTableSize(out_[10]);
        }
        break;
      case Step::globalTable:
        copy(bytes, at);
        if (remaining_ == 0) step_ = Step::introducer;
        break;
      case Step::introducer: {
        const std::uint8_t introducer = bytes[at++];
        if (introducer == kExtension) {
          step_ = Step::label;
        } else if (introducer == kImage) {
          step_ = Step::descriptor;
          remaining_ = kDescriptorSize;
        } else {  // the trailer before any image, or a stray byte
          status_ = Status::malformed;
        }
        break;
      }
      case Step::label:
        controlExtension_ = bytes[at++] == kGraphicControl;
        firstSubBlock_ = true;
        reading_.clear();
        step_ = Step::subBlockSize;
        break;
      case Step::subBlockSize: {
        const std::uint8_t size = bytes[at++];
        if (size == 0) {
          if (controlExtension_ && reading_.size() == kControlSize) control_ = reading_;
          step_ = Step::introducer;
          break;
        }
        // Only a control extension's first sub-block of the standard size is kept.
        if (!firstSubBlock_ || size != kControlSize) controlExtension_ = false;
        firstSubBlock_ = false;
        remaining_ = size;
        step_ = Step::subBlockBody;
        break;
      }
      case Step::subBlockBody: {
        const std::size_t n = std::min(remaining_, bytes.size() - at);
        if (controlExtension_)
          reading_.insert(reading_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        remaining_ -= n;
        if (remaining_ == 0) step_ = Step::subBlockSize;
        break;
      }
      case Step::descriptor: {
        const std::size_t n = std::min(remaining_, bytes.size() - at);
        descriptor_.insert(descriptor_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        remaining_ -= n;
        if (remaining_ == 0) descriptorRead();
        break;
      }
      case Step::localTable:
        copy(bytes, at);
        if (remaining_ == 0) step_ = Step::codeSize;
        break;
      case Step::codeSize:
        out_.push_back(bytes[at++]);
        step_ = Step::dataSize;
        break;
      case Step::dataSize: {
        const std::uint8_t size = bytes[at++];
        if (size == 0) {
          if (dataBlockAt_ != 0) out_[dataBlockAt_] = static_cast<std::uint8_t>(out_.size() - dataBlockAt_ - 1);
          out_.push_back(0);
          out_.push_back(kTrailer);
          status_ = Status::complete;
          break;
        }
        remaining_ = size;
        step_ = Step::dataBody;
        break;
      }
      case Step::dataBody: {
        const std::size_t n = std::min(remaining_, bytes.size() - at);
        appendData(bytes.subspan(at, n));
        at += n;
        remaining_ -= n;
        if (remaining_ == 0) step_ = Step::dataSize;
        break;
      }
    }
  }
  return status_;
}

void ImageGifFrame::copy(std::span<const std::uint8_t> bytes, std::size_t& at) {
  const std::size_t n = std::min(remaining_, bytes.size() - at);
  out_.insert(out_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
  at += n;
  remaining_ -= n;
}

void ImageGifFrame::descriptorRead() {
  const auto le16 = [this](std::size_t at) {
    return std::int64_t{descriptor_[at]} | (std::int64_t{descriptor_[at + 1]} << 8);
  };
  reach_ = Reach{le16(0) + le16(4), le16(2) + le16(6)};
  if (control_.size() == kControlSize) {
    out_.insert(out_.end(), {kExtension, kGraphicControl, static_cast<std::uint8_t>(kControlSize)});
    out_.insert(out_.end(), control_.begin(), control_.end());
    out_.push_back(0);
  }
  out_.push_back(kImage);
  out_.insert(out_.end(), descriptor_.begin(), descriptor_.end());
  step_ = Step::localTable;
  remaining_ = colorTableSize(descriptor_[8]);
}

// Packs image data into sub-blocks of 255 bytes; the last one is closed by the terminator.
void ImageGifFrame::appendData(std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    if (dataBlockAt_ == 0 || out_.size() - dataBlockAt_ - 1 == kFullSubBlock) {
      if (dataBlockAt_ != 0) out_[dataBlockAt_] = static_cast<std::uint8_t>(kFullSubBlock);
      dataBlockAt_ = out_.size();
      out_.push_back(0);
    }
    const std::size_t room = kFullSubBlock - (out_.size() - dataBlockAt_ - 1);
    const std::size_t n = std::min(room, data.size());
    out_.insert(out_.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    data = data.subspan(n);
  }
}

}  // namespace platform::net
