#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Foundation/PropertyListValue.h"

namespace platform::foundation {

/// What reading a property-list file found: the list, or why there is none.
struct PropertyListFileContents {
  std::optional<PropertyListValue> value;
  /// Empty when `value` holds the list; else the cause, worded to follow the file's path: "is not
  /// a regular file", "cannot be read (Permission denied)", "is larger than 1048576 bytes", "is
  /// not a property list".
  std::string problem;
};

/// The property list in the file at `path`, or why there is none. A file of more than `maxBytes`
/// bytes is refused unread, and anything but a regular file (a folder, a FIFO, a device, also
/// behind a link) is refused without being opened for long: reading never waits.
///
/// Settings files are read again at every use (on every request, for some), so each file's
/// parsed list is kept and given again while the file stays the same: same device, inode, size,
/// modification and status-change times. Such a read costs one `stat` instead of a read and a
/// parse; a file that changed in any of these is read again, and one that is gone gives nothing.
/// Safe to call from any thread.
PropertyListFileContents readPropertyListFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace platform::foundation
