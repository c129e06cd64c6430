#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "Platform/Foundation/PropertyListValue.h"

namespace otv {

/// Reads the settings dictionaries that the host app ships: property-list files named
/// "<name>.plist", looked up in the host app's resources first and in the library's own only when
/// the host app has no file of that name. Never logs; an unchanged file is not parsed again.
class SettingsHelper {
 public:
  using Dictionary = platform::foundation::PropertyListDictionary;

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
};

}  // namespace otv
