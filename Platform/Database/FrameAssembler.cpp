#include "Platform/Database/FrameAssembler.h"

#include <algorithm>
#include <utility>

namespace platform::database {

FrameAssembler::Outcome FrameAssembler::add(std::string text) {
  if (expected_ > 0) {
    if (text.size() > maxBytes_ - buffer_.size()) {
      reset();
      return {std::nullopt, true};
    }
    buffer_ += text;
    if (--expected_ > 0) return {};
    return {std::exchange(buffer_, std::string()), false};
  }
  if (!text.empty() && text.size() <= 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    expected_ = std::stoul(text);
    return {};
  }
  return {std::move(text), false};
}

}  // namespace platform::database
