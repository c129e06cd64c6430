#include "HostSettings.h"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>

#include "Platform/Foundation/ResourceBundle.h"

namespace demo {

namespace {

// A host settings file is a few hundred bytes; anything far larger is not one.
constexpr std::streamsize kLargestFile = 1 << 20;

using Dictionary = std::unique_ptr<void, decltype(&plist_free)>;

// The dictionary of the host settings file `name`.plist; none when it is missing or unreadable.
std::optional<Dictionary> readFile(const std::string& name) {
  const auto path = platform::foundation::ResourceBundle::host().pathForResource(name, "plist");
  if (!path) return std::nullopt;
  std::ifstream file(*path, std::ios::binary);
  std::string text;
  text.resize(kLargestFile + 1);
  file.read(text.data(), kLargestFile + 1);
  if (file.gcount() > kLargestFile) return std::nullopt;
  text.resize(static_cast<std::size_t>(file.gcount()));
  plist_t root = nullptr;
  plist_from_xml(text.data(), static_cast<uint32_t>(text.size()), &root);
  Dictionary dictionary(root, &plist_free);
  if (!root || plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
  return dictionary;
}

std::string text(const Dictionary& dictionary, const std::string& key) {
  plist_t item = plist_dict_get_item(dictionary.get(), key.c_str());
  if (!item || plist_get_node_type(item) != PLIST_STRING) return "";
  char* value = nullptr;
  plist_get_string_val(item, &value);
  std::string result = value ? value : "";
  std::free(value);
  return result;
}

// The entry that the entry `environment` names, as the SDK's environment keys work.
std::string throughEnvironment(const std::string& file, const std::string& environment) {
  const auto dictionary = readFile(file);
  if (!dictionary) return "";
  const std::string chosen = text(*dictionary, environment);
  return chosen.empty() ? "" : text(*dictionary, chosen);
}

}  // namespace

HostSettings HostSettings::read() {
  HostSettings settings;
  settings.apiAddress = throughEnvironment("OrvaneTVSDKNetwork", "API_Host_Environment");
  if (const auto firebase = readFile("OrvaneSDKFirebase")) {
    settings.databaseAddress = text(*firebase, "OTV_FIREBASE_DATABASE_URL");
  }
  settings.collectorAddress = throughEnvironment("OrvaneTVSDKKeen", "Base_Url_Environment");
  return settings;
}

}  // namespace demo
