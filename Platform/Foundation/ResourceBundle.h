#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "Platform/Runtime/Service.h"

namespace platform::foundation {

/// A folder of resources looked up by name and type. Lookups stay directly inside the folder.
class ResourceBundle {
 public:
  explicit ResourceBundle(std::filesystem::path directory) : directory_(std::move(directory)) {}

  /// The host app's resources: the bundle installed in `hostService()`, else the environment
  /// variable OTV_HOST_RESOURCES_DIR, else the folder of the running executable. Any thread may
  /// ask while nothing installs.
  static ResourceBundle host();
  /// Holds the host app's bundle when one was set; none by default.
  static runtime::Service<const ResourceBundle>& hostService();
  /// Installs the folder `directory` as the host app's resources (nothing: back to the default).
  static void setHostDirectory(std::optional<std::filesystem::path> directory);
  /// The library's own resources: the environment variable OTV_RESOURCES_DIR, else the folder
  /// the library's data was installed to.
  static ResourceBundle library();

  const std::filesystem::path& directory() const { return directory_; }

  /// The path of the regular file "<name>.<type>" (just "<name>" when `type` is empty) directly
  /// in this folder, when there is one. A name holding "/" or NUL, or a name or whole file name
  /// that is "." or "..", finds nothing.
  std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type) const;
  /// The path of whatever stands under that name directly in this folder, a regular file or not
  /// (a folder, a FIFO, a device, a link, even one that leads nowhere), when something does; the
  /// same names find nothing.
  std::optional<std::filesystem::path> pathForEntry(std::string_view name, std::string_view type) const;

 private:
  std::filesystem::path directory_;
};

}  // namespace platform::foundation
