#include "Platform/Database/FrameAssembler.h"

#include <algorithm>
#include <utility>

namespace platform::database {

FrameAssembler::Outcome FrameAssembler::add(std::string text) {
  if (expected_ > 0) {
    --expected_;
    if (!refused_ && text.size() > maxBytes_ - buffer_.size()) {
      refused_.emplace();
      refused_->feed(buffer_);
      buffer_ = std::string();
    }
    if (refused_) {
      refused_->feed(text);
      if (refused_->isHopeless() || expected_ == 0) return refusedOutcome();
      return {};
    }
    buffer_ += text;
    if (expected_ > 0) return {};
    return {std::exchange(buffer_, std::string()), false, std::nullopt};
  }
  if (!text.empty() && text.size() <= 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    expected_ = std::stoul(text);
    return {};
  }
  return {std::move(text), false, std::nullopt};
}

FrameAssembler::Outcome FrameAssembler::refusedOutcome() {
  Outcome outcome{std::nullopt, true, refused_->path()};
  reset();
  return outcome;
}

}  // namespace platform::database
