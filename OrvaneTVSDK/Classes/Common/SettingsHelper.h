#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/PropertyListValue.h"

namespace otv {

/// Reads the settings dictionaries that the host app ships: property-list files named
/// "<name>.plist", looked up in the host app's resources first and in the library's own only when
/// the host app has no file of that name (whatever it is: a folder, a FIFO or a link that
/// leads nowhere counts as the host's file, and gives nothing). Never logs; an unchanged file is
/// not parsed again.
class SettingsHelper {
 public:
  using Dictionary = platform::foundation::PropertyListDictionary;

  /// The most a settings file may hold; a larger one is refused unread. Real files hold a few
  /// kilobytes; at this bound the first parse of a file still fits one turn of the main loop.
  static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

  /// What reading one settings file found: its dictionary, or why there is none.
  struct Reading {
    std::optional<Dictionary> dictionary;
    /// Empty when `dictionary` holds one; else the cause, worded to follow the file's path: "is
    /// not a regular file", "cannot be read (Permission denied)", "is larger than 1048576 bytes",
    /// "is not a property list", "is not a property list holding a dictionary" (an array, say).
    std::string problem;
  };

  SettingsHelper() = default;

  /// The settings dictionary `name`, or nothing: for an absent name (no folder is consulted),
  /// when neither folder has the file, or when the file that is found (the host app's, when it
  /// has one) cannot be read, does not parse, or holds no dictionary at its top level.
  static std::optional<Dictionary> loadPlist(std::optional<std::string_view> name);
  /// The file `loadPlist(name)` reads: the host app's "<name>.plist" when it has one, else the
  /// library's; nothing when neither folder has it.
  static std::optional<std::filesystem::path> pathForPlist(std::string_view name);
  /// The top-level dictionary of the property-list file (XML or binary) at `path`, or nothing.
  static std::optional<Dictionary> extractPlist(std::string_view path);
  /// As `extractPlist`, with the cause when there is no dictionary.
  static Reading readPlist(std::string_view path);
};

}  // namespace otv
