#pragma once

#include <map>
#include <string>

#include "support/ScopedHostResources.h"
#include "support/ScratchFolder.h"

namespace otvtest {

/// The text of a property list holding one dictionary of texts (key -> text).
inline std::string stringsPlist(const std::map<std::string, std::string>& entries) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
  for (const auto& [key, value] : entries) xml += "<key>" + key + "</key><string>" + value + "</string>";
  return xml + "</dict></plist>\n";
}

/// Points the host app's resources at a scratch folder holding the given settings
/// dictionaries (name -> key -> text) for the life of the object, the settings loaded once
/// starting afresh (`ScopedHostResources`). `set` rewrites one.
class HostSettings {
 public:
  using Dictionary = std::map<std::string, std::string>;

  HostSettings() = default;
  HostSettings(const HostSettings&) = delete;
  HostSettings& operator=(const HostSettings&) = delete;

  void set(const std::string& name, const Dictionary& entries) {
    folder_.write(name + ".plist", stringsPlist(entries));
  }
  /// "OrvaneTVSDKNetwork" with the REST base URL `apiHost`.
  void setApiHost(const std::string& apiHost) {
    set("OrvaneTVSDKNetwork", {{"API_Host_Environment", "Test"}, {"Test", apiHost}});
  }

 private:
  otvtest::ScratchFolder folder_;
  ScopedHostResources resources_{folder_.path()};
};

}  // namespace otvtest
