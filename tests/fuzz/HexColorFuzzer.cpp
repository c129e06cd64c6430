// Hex colour texts from overlay records: every text gives an opaque colour, and its hex text
// gives it back.
#include "Extensions/Color+Extensions.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::ui::Color color = otv::colorFromHex(otvfuzz::text(data, size));
  const auto components = color.components();
  otvfuzz::require(components.has_value() && components->alpha == 1);
  for (double component : {components->red, components->green, components->blue}) {
    otvfuzz::require(component >= 0 && component <= 1);
  }
  otvfuzz::require(otv::colorFromHex(otv::toHexString(color)) == color);
  return 0;
}
