#include "Platform/Database/FrameAssembler.h"

#include <algorithm>
#include <utility>

namespace platform::database {
namespace {

// Messages longer than this are given their room at once (growing a string copies all it holds).
constexpr std::size_t kGrownBytes = 65536;

}  // namespace

FrameAssembler::Outcome FrameAssembler::add(std::string text) {
  if (expected_ > 0) {
    --expected_;
    // Read as it comes, so that a refusal never reads the whole of what came before in one go.
    scanner_.feed(text);
    if (!refused_ && text.size() > maxBytes_ - buffer_.size()) {
      refused_ = true;
      buffer_ = std::string();
    }
    if (refused_) {
      if (scanner_.isHopeless() || expected_ == 0) return refusedOutcome();
      return {};
    }
    // Past 64 KiB the message is given the room of the limit at once, so that it is never copied
    // to grow (the system takes the memory only as the pieces fill it).
    if (buffer_.size() + text.size() > kGrownBytes && buffer_.capacity() < maxBytes_) buffer_.reserve(maxBytes_);
    buffer_ += text;
    if (expected_ > 0) return {};
    scanner_ = PushPathScanner();
    return {std::exchange(buffer_, std::string()), false, std::nullopt};
  }
  if (!text.empty() && text.size() <= 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    expected_ = std::stoul(text);
    return {};
  }
  return {std::move(text), false, std::nullopt};
}

FrameAssembler::Outcome FrameAssembler::refusedOutcome() {
  Outcome outcome{std::nullopt, true, scanner_.path()};
  reset();
  return outcome;
}

}  // namespace platform::database
