#pragma once

#include <cstdint>
#include <functional>

#include "Platform/Runtime/Service.h"

namespace platform::runtime {

/// The process's random source: uniformly distributed 32-bit draws from the kernel
/// (`getrandom`) unless another source was installed (tests install a seeded or scripted one).
class Random {
 public:
  using Source = std::function<std::uint32_t()>;

  /// One uniformly distributed 32-bit draw.
  static std::uint32_t next32();
  /// A draw uniform in [0, upperBound) without modulo bias; 0 when upperBound is 0.
  static std::uint32_t uniform(std::uint32_t upperBound);
  /// The source the draws come from: the kernel's unless another was installed.
  static Service<Source>& service();
};

}  // namespace platform::runtime
