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
  if (auto path = ResourceBundle::host().pathForEntry(name, "plist")) return path;
  return ResourceBundle::library().pathForEntry(name, "plist");
}

std::optional<SettingsHelper::Dictionary> SettingsHelper::extractPlist(std::string_view path) {
  return readPlist(path).dictionary;
}

SettingsHelper::Reading SettingsHelper::readPlist(std::string_view path) {
  auto contents = platform::foundation::readPropertyListFile(std::string(path), kMaxFileBytes);
  if (contents.value) {
    if (const auto* dictionary = contents.value->get<Dictionary>()) return {*dictionary, {}};
    return {std::nullopt, "is not a property list holding a dictionary"};
  }
  return {std::nullopt, std::move(contents.problem)};
}

}  // namespace otv
