#include "Platform/Runtime/Random.h"

#include <sys/random.h>

#include <cerrno>

#include "Platform/Runtime/NeverDestroyed.h"

namespace platform::runtime {

namespace {

std::uint32_t kernelDraw() {
  std::uint32_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t filled = 0;
  while (filled < sizeof value) {
    ssize_t got = getrandom(bytes + filled, sizeof value - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  return value;
}
}  // namespace

Service<Random::Source>& Random::service() {
  static NeverDestroyed<Service<Source>> source([] { return std::make_shared<Source>(kernelDraw); });
  return *source;
}

std::uint32_t Random::next32() {
  const Source& source = service().get();
  return source ? source() : kernelDraw();
}

std::uint32_t Random::uniform(std::uint32_t upperBound) {
  if (upperBound == 0) return 0;
  // Reject the short top range so every residue is equally likely.
  const std::uint32_t threshold = static_cast<std::uint32_t>(-upperBound) % upperBound;
  for (;;) {
    std::uint32_t draw = next32();
    if (draw >= threshold) return draw % upperBound;
  }
}

}  // namespace platform::runtime
