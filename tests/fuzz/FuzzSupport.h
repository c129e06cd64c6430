#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Runtime/Log.h"

// Shared by the fuzz targets: console lines are dropped (an input may make many), and a broken
// promise of the code under test stops the run like a sanitizer finding does.
namespace otvfuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline void silenceConsole() {
  static const bool silenced = [] {
    platform::runtime::Log::setSink([](std::string_view) {});
    return true;
  }();
  (void)silenced;
}

inline void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace otvfuzz
