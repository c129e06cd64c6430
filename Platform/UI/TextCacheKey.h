#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/UI/Font.h"

namespace platform::ui {

/// A key for remembered text work, built from everything the work depends on: numbers as their
/// exact bits (sizes and widths that differ in any digit are different questions), texts after
/// their length, so that no two different questions share a key.
class TextCacheKey {
 public:
  TextCacheKey& add(std::uint64_t bits) {
    key_.append(reinterpret_cast<const char*>(&bits), sizeof bits);
    return *this;
  }
  TextCacheKey& add(double value) { return add(std::bit_cast<std::uint64_t>(value)); }
  TextCacheKey& add(std::string_view text) {
    add(std::uint64_t(text.size()));
    key_.append(text);
    return *this;
  }
  TextCacheKey& add(const Font& font) { return add(std::string_view(font.postScriptName())).add(font.pointSize()); }

  /// The key built; the builder is left empty.
  std::string take() { return std::move(key_); }

 private:
  std::string key_;
};

}  // namespace platform::ui
