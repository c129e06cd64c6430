#include "Common/SettingsHelper.h"

#include <string>

#include "Platform/Foundation/PropertyListFile.h"
#include "Platform/Foundation/ResourceBundle.h"

namespace otv {

std::optional<SettingsHelper::Dictionary> SettingsHelper::loadPlist(std::optional<std::string_view> name) {
  if (!name) return std::nullopt;
  if (auto path = pathForPlist(*name)) return extractPlist(path->string());
  return std::nullopt;
}

std::optional<std::filesystem::path> SettingsHelper::pathForPlist(std::string_view name) {
  using platform::foundation::ResourceBundle;
  // A host file that cannot be read hides the library's file of the same name.
  if (auto path = ResourceBundle::host().pathForResource(name, "plist")) return path;
  return ResourceBundle::library().pathForResource(name, "plist");
}

std::optional<SettingsHelper::Dictionary> SettingsHelper::extractPlist(std::string_view path) {
  auto value = platform::foundation::readPropertyListFile(std::string(path));
  if (!value) return std::nullopt;
  if (const auto* dictionary = value->get<Dictionary>()) return *dictionary;
  return std::nullopt;
}

}  // namespace otv
