#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Platform/Foundation/ResourceBundle.h"
#include "support/ScopedHostResources.h"
#include "support/ScratchFolder.h"

namespace otvtest {

inline const std::string kFixtures = std::string(OTV_TEST_FIXTURES_DIR) + "/settings/";

/// XML property-list text of a dictionary whose values are raw XML elements
/// ({"Name", "<string>x</string>"}).
inline std::string plistXml(const std::map<std::string, std::string>& entries) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
  for (const auto& [key, element] : entries) text += "<key>" + key + "</key>" + element;
  return text + "</dict></plist>\n";
}

inline std::string str(const std::string& text) { return "<string>" + text + "</string>"; }

/// Points the host app's and the library's resource folders at empty temporary folders (or at a
/// fixture folder) and starts the once-only settings afresh for each test, putting back what they
/// held before when it ends.
class SettingsTest : public testing::Test {
 protected:
  SettingsTest() { libraryVariable_.emplace(library_.path()); }

  void useHostFixture(const std::string& name) {
    platform::foundation::ResourceBundle::setHostDirectory(kFixtures + name);
  }
  void useLibraryFixture(const std::string& name) { libraryVariable_.emplace(kFixtures + name); }
  void writeHost(const std::string& settings, const std::string& bytes) { host_.write(settings + ".plist", bytes); }
  void writeLibrary(const std::string& settings, const std::string& bytes) {
    library_.write(settings + ".plist", bytes);
  }

 private:
  otvtest::ScratchFolder host_;
  otvtest::ScratchFolder library_;
  std::optional<otvtest::ScopedLibraryResources> libraryVariable_;
  ScopedHostResources hostResources_{host_.path()};
};

}  // namespace otvtest
