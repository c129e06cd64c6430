#pragma once

#include <link.h>

#include <string>
#include <string_view>

namespace otvtest {

/// Whether a shared object whose file name starts with `name` (e.g. "libgtk-3.so") is loaded in
/// this process. Header-only and free of the project's libraries, so the installed-package host
/// uses it too.
inline bool isLibraryLoaded(std::string_view name) {
  struct Search {
    std::string wanted;
    bool found = false;
  } search{"/" + std::string(name)};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* search = static_cast<Search*>(data);
        if (info->dlpi_name != nullptr && std::string_view(info->dlpi_name).find(search->wanted) != std::string_view::npos)
          search->found = true;
        return 0;
      },
      &search);
  return search.found;
}

}  // namespace otvtest
