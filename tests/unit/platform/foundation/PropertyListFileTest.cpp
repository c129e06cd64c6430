#include "Platform/Foundation/PropertyListFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/ScratchFolder.h"

namespace otvtest {

namespace {

using platform::foundation::PropertyListDictionary;
using platform::foundation::PropertyListValue;
using platform::foundation::readPropertyListFile;

std::string plistWithHost(const std::string& host) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>API_PROD</key><string>)" +
         host + "</string></dict></plist>\n";
}

// The list read with a bound no test file comes near.
std::optional<PropertyListValue> read(const std::filesystem::path& path) {
  return readPropertyListFile(path, 1 << 20).value;
}

PropertyListValue hostValue(const std::string& host) {
  return PropertyListValue(PropertyListDictionary{{"API_PROD", host}});
}

// A read after a change gives the new contents, however the change was made; the same text
// with the same size and modification time still counts as changed (its status changed).
TEST(PropertyListFile, EveryKindOfChangeIsReadAgain) {
  ScratchFolder folder;
  const auto path = folder.write("Settings.plist", plistWithHost("https://a.test"));
  EXPECT_EQ(read(path), hostValue("https://a.test"));
  EXPECT_EQ(read(path), hostValue("https://a.test"));

  // Rewritten in place, same size, modification time put back.
  const auto modified = std::filesystem::last_write_time(path);
  folder.write("Settings.plist", plistWithHost("https://b.test"));
  std::filesystem::last_write_time(path, modified);
  EXPECT_EQ(read(path), hostValue("https://b.test"));

  // Replaced by another file (a new inode), as editors and installers do.
  const auto replacement = folder.write("Settings.plist.new", plistWithHost("https://c.test"));
  std::filesystem::rename(replacement, path);
  EXPECT_EQ(read(path), hostValue("https://c.test"));

  // Another size.
  folder.write("Settings.plist", plistWithHost("https://longer.example.test"));
  EXPECT_EQ(read(path), hostValue("https://longer.example.test"));
}

TEST(PropertyListFile, AMissingOrBrokenFileGivesNothingUntilItIsMended) {
  ScratchFolder folder;
  const auto path = folder.write("Settings.plist", plistWithHost("https://a.test"));
  ASSERT_TRUE(read(path));

  std::filesystem::remove(path);
  EXPECT_EQ(read(path), std::nullopt);

  folder.write("Settings.plist", "<plist><dict><key>cut");
  EXPECT_EQ(read(path), std::nullopt);
  EXPECT_EQ(read(path), std::nullopt);

  folder.write("Settings.plist", plistWithHost("https://mended.test"));
  EXPECT_EQ(read(path), hostValue("https://mended.test"));

  EXPECT_EQ(read(folder.path()), std::nullopt);  // a folder is no file
}

}  // namespace

}  // namespace otvtest
