#include "Platform/Foundation/ResourceBundle.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "Platform/Foundation/LibraryDirectory.h"
#include "Platform/Runtime/NeverDestroyed.h"

namespace platform::foundation {

namespace {

std::optional<std::filesystem::path> environmentDirectory(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value || !*value) return std::nullopt;
  return std::filesystem::path(value);
}

std::filesystem::path executableDirectory() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::filesystem::current_path(error);
  return executable.parent_path();
}

// The installed resource folder, found from where this library itself was loaded so that an
// installation moved to another prefix still finds its resources; the configured path otherwise.
std::filesystem::path installedResourceDirectory() {
  if (const auto library = libraryDirectory()) {
    std::error_code error;
    const auto candidate = *library / OTV_RESOURCE_DIR_FROM_LIBDIR;
    if (std::filesystem::is_directory(candidate, error)) return candidate.lexically_normal();
  }
  return OTV_INSTALL_RESOURCE_DIR;
}

bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

ResourceBundle ResourceBundle::host() {
  if (const auto& installed = hostService().current()) return *installed;
  if (auto directory = environmentDirectory("OTV_HOST_RESOURCES_DIR")) return ResourceBundle(*directory);
  return ResourceBundle(executableDirectory());
}

ResourceBundle ResourceBundle::library() {
  if (auto directory = environmentDirectory("OTV_RESOURCES_DIR")) return ResourceBundle(*directory);
  return ResourceBundle(installedResourceDirectory());
}

runtime::Service<const ResourceBundle>& ResourceBundle::hostService() {
  static runtime::NeverDestroyed<runtime::Service<const ResourceBundle>> bundle;
  return *bundle;
}

void ResourceBundle::setHostDirectory(std::optional<std::filesystem::path> directory) {
  hostService().install(directory ? std::make_shared<const ResourceBundle>(std::move(*directory)) : nullptr);
}

std::optional<std::filesystem::path> ResourceBundle::pathForResource(std::string_view name,
                                                                     std::string_view type) const {
  auto path = pathForEntry(name, type);
  std::error_code error;
  if (!path || !std::filesystem::is_regular_file(*path, error)) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> ResourceBundle::pathForEntry(std::string_view name, std::string_view type) const {
  std::string fileName(name);
  if (!type.empty()) fileName.append(".").append(type);
  if (!isPlainFileName(name) || !isPlainFileName(fileName)) return std::nullopt;
  auto path = directory_ / fileName;
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return std::nullopt;
  return path;
}

}  // namespace platform::foundation
