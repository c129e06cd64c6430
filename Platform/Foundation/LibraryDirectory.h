#pragma once

#include <filesystem>
#include <optional>

namespace platform::foundation {

/// The folder this library (otvplatform) was loaded from, symbolic links resolved; none when the
/// dynamic loader cannot tell. What ships beside the library (its resources, the web engine
/// module) is found from here, so an installation moved to another prefix still finds it.
std::optional<std::filesystem::path> libraryDirectory();

}  // namespace platform::foundation
