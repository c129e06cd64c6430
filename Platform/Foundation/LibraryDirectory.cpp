#include "Platform/Foundation/LibraryDirectory.h"

#include <dlfcn.h>

#include <system_error>

namespace platform::foundation {

std::optional<std::filesystem::path> libraryDirectory() {
  // Any address inside this library names the file the loader mapped it from.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&libraryDirectory), &info) || !info.dli_fname) return std::nullopt;
  std::error_code error;
  const auto library = std::filesystem::canonical(info.dli_fname, error);
  if (error) return std::nullopt;
  return library.parent_path();
}

}  // namespace platform::foundation
