// Settings files as the host ships them: XML or binary property lists.
#include <string>

#include "FuzzSupport.h"
#include "Platform/Foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto value = platform::foundation::parsePropertyList(otvfuzz::text(data, size), &error);
  otvfuzz::require(value.has_value() || !error.empty());
  return 0;
}
