#include "Platform/Database/PushPathScanner.h"

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonParse.h"

namespace platform::database {
namespace {

// Levels followed: the message, its body and the push's body.
constexpr std::size_t kLevels = 3;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

void PushPathScanner::feed(std::string_view piece) {
  for (std::size_t i = 0; i < piece.size() && !hopeless_ && !complete_; ++i) {
    const char c = piece[i];
    if (inString_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        inString_ = false;
        stringEnded();
        continue;
      }
      if (keeping_) {
        if (kept_.size() < kMaxPathBytes) {
          kept_ += c;
        } else {
          keeping_ = false;
        }
      }
      continue;
    }
    if (!started_) {
      if (isSpace(c)) continue;
      if (c != '{') {
        hopeless_ = true;
        return;
      }
      started_ = true;
    }
    switch (c) {
      case '"': {
        inString_ = true;
        stringIsKey_ = expectKey_;
        // A key of the first levels, or the value of the key "p" in the push's body.
        const bool isPath = !stringIsKey_ && levels_.size() == kLevels && depth_ == static_cast<int>(kLevels) &&
                            levels_[0].key == "d" && levels_[1].key == "b" && levels_[2].key == "p";
        keeping_ = (stringIsKey_ && depth_ <= static_cast<int>(kLevels)) || isPath;
        kept_.clear();
        break;
      }
      case '{':
      case '[':
        ++depth_;
        if (depth_ <= static_cast<int>(kLevels)) levels_.push_back({c == '{', std::string()});
        expectKey_ = c == '{';
        break;
      case '}':
      case ']':
        if (depth_ <= static_cast<int>(kLevels) && !levels_.empty()) levels_.pop_back();
        if (--depth_ == 0) complete_ = true;
        expectKey_ = false;
        break;
      case ',':
        expectKey_ = depth_ <= static_cast<int>(kLevels) ? levels_.back().isObject : false;
        break;
      case ':':
        expectKey_ = false;
        break;
      default:
        break;
    }
  }
}

void PushPathScanner::stringEnded() {
  if (!keeping_) {
    if (stringIsKey_ && depth_ <= static_cast<int>(kLevels) && !levels_.empty()) levels_.back().key.clear();
    return;
  }
  keeping_ = false;
  auto text = platform::foundation::parseJson("\"" + kept_ + "\"");
  if (!text.is_string()) {
    if (stringIsKey_) levels_.back().key.clear();
    return;
  }
  if (stringIsKey_) {
    levels_.back().key = text.get<std::string>();
  } else {
    path_ = text.get<std::string>();
  }
}

}  // namespace platform::database
