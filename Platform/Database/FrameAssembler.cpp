#include "Platform/Database/FrameAssembler.h"

#include <algorithm>
#include <utility>

namespace platform::database {

std::optional<std::string> FrameAssembler::add(std::string text) {
  if (expected_ > 0) {
    buffer_ += text;
    if (--expected_ > 0) return std::nullopt;
    return std::exchange(buffer_, std::string());
  }
  if (!text.empty() && text.size() <= 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    expected_ = std::stoul(text);
    return std::nullopt;
  }
  return text;
}

}  // namespace platform::database
