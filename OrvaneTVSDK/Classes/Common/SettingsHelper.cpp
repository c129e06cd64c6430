#include "Common/SettingsHelper.h"

#include <string>

#include "Platform/Foundation/PropertyListFile.h"
#include "Platform/Foundation/ResourceBundle.h"

namespace otv {

std::optional<SettingsHelper::Dictionary> SettingsHelper::loadPlist(std::optional<std::string_view> name) {
  using platform::foundation::ResourceBundle;
  if (!name) return std::nullopt;
  // A host file that cannot be read hides the library's file of the same name.
  if (auto path = ResourceBundle::host().pathForResource(*name, "plist")) return extractPlist(path->string());
  if (auto path = ResourceBundle::library().pathForResource(*name, "plist")) return extractPlist(path->string());
  return std::nullopt;
}

std::optional<SettingsHelper::Dictionary> SettingsHelper::extractPlist(std::string_view path) {
  auto value = platform::foundation::readPropertyListFile(std::string(path));
  if (!value) return std::nullopt;
  if (const auto* dictionary = value->get<Dictionary>()) return *dictionary;
  return std::nullopt;
}

}  // namespace otv
