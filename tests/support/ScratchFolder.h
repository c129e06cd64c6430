#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "support/ScopedHostResources.h"

namespace otvtest {

/// A fresh temporary folder, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "otv-test-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) path_ = made;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(const std::string& name) const { return path_ / name; }
  /// Writes `text` to the file `name` in the folder and gives its path.
  std::filesystem::path write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
    return path_ / name;
  }

 private:
  std::filesystem::path path_;
};

/// Points the host app's resources at a scratch folder holding "OrvaneTVSDKNetwork.plist" whose
/// asset host is `assetHost`, for the life of the object (`ScopedHostResources`).
class ScopedAssetHost {
 public:
  explicit ScopedAssetHost(const std::string& assetHost) {
    folder_.write("OrvaneTVSDKNetwork.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<plist version=\"1.0\"><dict>"
                  "<key>Host_Environment</key><string>Test</string>"
                  "<key>Test</key><string>" +
                      assetHost +
                      "</string>"
                      "</dict></plist>\n");
  }
  ScopedAssetHost(const ScopedAssetHost&) = delete;
  ScopedAssetHost& operator=(const ScopedAssetHost&) = delete;

 private:
  ScratchFolder folder_;
  ScopedHostResources resources_{folder_.path()};
};

/// Points the library's own resources (OTV_RESOURCES_DIR) at `directory` for the life of the object.
class ScopedLibraryResources {
 public:
  explicit ScopedLibraryResources(const std::filesystem::path& directory) {
    if (const char* value = std::getenv("OTV_RESOURCES_DIR")) previous_ = value;
    setenv("OTV_RESOURCES_DIR", directory.c_str(), 1);
  }
  ~ScopedLibraryResources() {
    if (previous_) {
      setenv("OTV_RESOURCES_DIR", previous_->c_str(), 1);
    } else {
      unsetenv("OTV_RESOURCES_DIR");
    }
  }
  ScopedLibraryResources(const ScopedLibraryResources&) = delete;
  ScopedLibraryResources& operator=(const ScopedLibraryResources&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace otvtest
