#pragma once

#include <filesystem>
#include <optional>

#include "Platform/Foundation/PropertyListValue.h"

namespace platform::foundation {

/// The property list in the file at `path`; nothing when the file cannot be read or holds no
/// property list.
///
/// Settings files are read again at every use (on every request, for some), so each file's
/// parsed list is kept and given again while the file stays the same: same device, inode, size,
/// modification and status-change times. Such a read costs one `stat` instead of a read and a
/// parse; a file that changed in any of these is read again, and one that is gone gives nothing.
/// Safe to call from any thread.
std::optional<PropertyListValue> readPropertyListFile(const std::filesystem::path& path);

}  // namespace platform::foundation
