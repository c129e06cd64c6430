#pragma once

#include <cstdint>
#include <functional>

namespace platform::runtime {

/// The process's random source: uniformly distributed 32-bit draws from the kernel
/// (`getrandom`). Tests replace the source with a seeded or scripted one.
class Random {
 public:
  using Source = std::function<std::uint32_t()>;

  /// One uniformly distributed 32-bit draw.
  static std::uint32_t next32();
  /// A draw uniform in [0, upperBound) without modulo bias; 0 when upperBound is 0.
  static std::uint32_t uniform(std::uint32_t upperBound);
  /// Replaces the source; an empty source restores the kernel's. Returns the previous source.
  static Source setSource(Source source);
};

/// Installs a source for the lifetime of the guard (tests).
class ScopedRandomSource {
 public:
  explicit ScopedRandomSource(Random::Source source) : previous_(Random::setSource(std::move(source))) {}
  ~ScopedRandomSource() { Random::setSource(std::move(previous_)); }
  ScopedRandomSource(const ScopedRandomSource&) = delete;
  ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;

 private:
  Random::Source previous_;
};

}  // namespace platform::runtime
