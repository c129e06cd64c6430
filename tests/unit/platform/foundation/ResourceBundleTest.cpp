#include "Platform/Foundation/ResourceBundle.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Platform/Foundation/FileReading.h"
#include "support/ScratchFolder.h"

namespace otvtest {

namespace {

using platform::foundation::readWholeFile;
using platform::foundation::ResourceBundle;
using TempFolder = otvtest::ScratchFolder;

/// Sets (or, with nothing, unsets) an environment variable for the guard's lifetime.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

TEST(ResourceBundle, FindsOnlyRegularFilesDirectlyInsideItsFolder) {
  TempFolder root;
  std::filesystem::create_directories(root.path() / "bundle/sub");
  root.write("bundle/Settings.plist", "inside");
  root.write("bundle/README", "no type");
  root.write("bundle/sub/Nested.plist", "nested");
  root.write("Outside.plist", "outside");
  std::filesystem::create_directories(root.path() / "bundle/Folder.plist");
  std::filesystem::create_symlink(root.path() / "Outside.plist", root.path() / "bundle/Linked.plist");
  const ResourceBundle bundle(root.path() / "bundle");

  EXPECT_EQ(bundle.pathForResource("Settings", "plist"), root.path() / "bundle/Settings.plist");
  EXPECT_EQ(bundle.pathForResource("README", ""), root.path() / "bundle/README");
  EXPECT_EQ(bundle.pathForResource("Linked", "plist"), root.path() / "bundle/Linked.plist");
  struct Miss {
    std::string name, type;
  };
  const std::vector<Miss> misses = {
      {"Missing", "plist"},
      {"settings", "plist"},
      {"Settings", "PLIST"},
      {"Folder", "plist"},
      {"sub/Nested", "plist"},
      {"../Outside", "plist"},
      {"..", "plist"},
      {".", "plist"},
      {"", "plist"},
      {"..", ""},
      {".", ""},
      {"Settings", "plist/.."},
      {"/etc/passwd", ""},
      {std::string("Settings\0x", 10), "plist"},
      {"Settings", std::string("pl\0", 3)},
      {"sub", ""},
  };
  for (const auto& miss : misses) {
    EXPECT_EQ(bundle.pathForResource(miss.name, miss.type), std::nullopt) << miss.name << " . " << miss.type;
  }
}

TEST(ResourceBundle, HostFolderComesFromTheHostThenTheEnvironmentThenTheExecutable) {
  TempFolder set;
  TempFolder environment;
  {
    ScopedEnvironment variable("OTV_HOST_RESOURCES_DIR", std::nullopt);
    EXPECT_EQ(ResourceBundle::host().directory(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
  }
  ScopedEnvironment variable("OTV_HOST_RESOURCES_DIR", environment.path().string());
  EXPECT_EQ(ResourceBundle::host().directory(), environment.path());
  ResourceBundle::setHostDirectory(set.path());
  EXPECT_EQ(ResourceBundle::host().directory(), set.path());
  ResourceBundle::setHostDirectory(std::nullopt);
  EXPECT_EQ(ResourceBundle::host().directory(), environment.path());
}

TEST(ResourceBundle, LibraryFolderIsTheInstalledOneUnlessTheEnvironmentSaysOtherwise) {
  TempFolder folder;
  {
    ScopedEnvironment variable("OTV_RESOURCES_DIR", folder.path().string());
    EXPECT_EQ(ResourceBundle::library().directory(), folder.path());
  }
  ScopedEnvironment empty("OTV_RESOURCES_DIR", "");
  EXPECT_TRUE(ResourceBundle::library().directory().is_absolute());
  EXPECT_NE(ResourceBundle::library().directory(), folder.path());
}

// A bounded read takes a file of exactly the bound and refuses one byte more; what is no regular
// file is refused without a wait, a FIFO with no writer included.
TEST(FileReading, BoundedReadsTakeRegularFilesUpToTheBound) {
  using platform::foundation::FileReadError;
  using platform::foundation::readFile;
  TempFolder folder;
  EXPECT_EQ(readFile(folder.write("fits", std::string(100, 'x')), 100), std::string(100, 'x'));
  FileReadError error;
  EXPECT_EQ(readFile(folder.write("over", std::string(101, 'x')), 100, &error), std::nullopt);
  EXPECT_EQ(error.reason(), "is larger than 100 bytes");
  ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(readFile(folder.path() / "fifo", 100, &error), std::nullopt);
  EXPECT_EQ(error.reason(), "is not a regular file");
  EXPECT_EQ(readFile("/dev/zero", 100, &error), std::nullopt);
  EXPECT_EQ(error.reason(), "is not a regular file");
  EXPECT_EQ(readFile(folder.path() / "missing", 100, &error), std::nullopt);
  EXPECT_EQ(error.reason(), "cannot be read (No such file or directory)");
}

TEST(FileReading, ReadsWholeFilesAndDescribesFailures) {
  TempFolder folder;
  std::string binary(200000, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7);
  const auto file = folder.write("data.bin", binary);
  EXPECT_EQ(readWholeFile(file), binary);
  EXPECT_EQ(readWholeFile(folder.write("empty", "")), "");

  std::string error;
  EXPECT_EQ(readWholeFile(folder.path() / "missing", &error), std::nullopt);
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  EXPECT_EQ(readWholeFile(folder.path(), &error), std::nullopt);
  EXPECT_EQ(error, folder.path().string() + " is not a regular file");
  EXPECT_EQ(readWholeFile(folder.path() / "missing"), std::nullopt);
}

}  // namespace

}  // namespace otvtest
