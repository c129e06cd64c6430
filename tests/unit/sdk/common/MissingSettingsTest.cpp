#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "OrvaneTV.h"
#include "Platform/Runtime/Log.h"
#include "support/CannotRunHere.h"
#include "support/SettingsTestSupport.h"
#include "support/TestEnvironment.h"
#include "support/WithoutFileAccessOverride.h"

namespace otvtest {

namespace {

using otv::Constants;
using otvtest::plistXml;
using otvtest::str;
using platform::runtime::LogCapture;

using Entries = std::map<std::string, std::string>;

const Entries kNetwork = {{"API_Host_Environment", str("PROD")}, {"PROD", str("https://api.example.com")}};
const Entries kFirebase = {{"OTV_FIREBASE_DATABASE_URL", str("https://db.example.com")}};
const Entries kKeen = {{"Project_Id_Environment", str("PROD")}, {"PROD", str("project")}};
const std::string kNoAnalytics = "the analytics client uses its built-in ids and address";

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class MissingSettingsTest : public otvtest::SettingsTest {
 protected:
  std::string hostFolder() const { return platform::foundation::ResourceBundle::host().directory().string(); }
};

// Each way the REST API's or the realtime database's address can be missing is named in the one
// line, with what goes without it; a host whose addresses are all there reads nothing.
TEST_F(MissingSettingsTest, OneLineNamesEachMissingFileOrEntry) {
  struct Case {
    std::string name;
    std::optional<std::string> network;   // the host's OrvaneTVSDKNetwork.plist, when it has one
    std::optional<std::string> firebase;  // the host's OrvaneSDKFirebase.plist, when it has one
    std::vector<std::string> expected;    // with "<host>" for the host's folder
  };
  const std::string noApi = ": the REST API has no address";
  const std::string noDatabase = ": the realtime database has no address";
  const std::vector<Case> cases = {
      {"no settings files",
       std::nullopt,
       std::nullopt,
       {"Settings: OrvaneTVSDKNetwork.plist is not in <host> (nor among the library's resources)" + noApi +
        "; OrvaneSDKFirebase.plist is not in <host> (nor among the library's resources)" + noDatabase}},
      {"all there", plistXml(kNetwork), plistXml(kFirebase), {}},
      {"the REST API's address from the entry under the empty key",
       plistXml({{"", str("https://api.example.com")}}),
       plistXml(kFirebase),
       {}},
      {"no network file",
       std::nullopt,
       plistXml(kFirebase),
       {"Settings: OrvaneTVSDKNetwork.plist is not in <host> (nor among the library's resources)" + noApi}},
      {"network file not a property list",
       "not a property list",
       plistXml(kFirebase),
       {"Settings: <host>/OrvaneTVSDKNetwork.plist is not a property list" + noApi}},
      {"no environment entry",
       plistXml({{"PROD", str("https://api.example.com")}}),
       plistXml(kFirebase),
       {"Settings: OrvaneTVSDKNetwork.plist has no API_Host_Environment" + noApi}},
      {"environment names a missing entry",
       plistXml({{"API_Host_Environment", str("STAGE")}}),
       plistXml(kFirebase),
       {"Settings: OrvaneTVSDKNetwork.plist holds no text under STAGE, which API_Host_Environment names" + noApi}},
      {"environment names an empty text",
       plistXml({{"API_Host_Environment", str("PROD")}, {"PROD", str("")}}),
       plistXml(kFirebase),
       {"Settings: OrvaneTVSDKNetwork.plist holds no text under PROD, which API_Host_Environment names" + noApi}},
      {"no database address",
       plistXml(kNetwork),
       plistXml({{"OTV_FIREBASE_API_KEY", str("key")}}),
       {"Settings: OrvaneSDKFirebase.plist has no OTV_FIREBASE_DATABASE_URL" + noDatabase}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    otvtest::ScratchFolder host;
    otvtest::ScopedHostResources resources(host.path());
    if (c.network) host.write("OrvaneTVSDKNetwork.plist", *c.network);
    if (c.firebase) host.write("OrvaneSDKFirebase.plist", *c.firebase);
    LogCapture log;
    Constants::reportMissingSettings();
    std::vector<std::string> expected;
    for (std::string line : c.expected) {
      for (auto at = line.find("<host>"); at != std::string::npos; at = line.find("<host>")) {
        line.replace(at, 6, host.path().string());
      }
      expected.push_back(line);
    }
    EXPECT_EQ(log.lines(), expected);
  }
}

// A host's settings file that is there but cannot be used is named with the true cause, and is
// never waited on or read whole: a FIFO, a device or a file of gigabytes gives its line at once.
// The library's good file does not stand in for it.
TEST_F(MissingSettingsTest, AHostFileThatCannotBeUsedIsNamedWithItsTrueCause) {
  namespace fs = std::filesystem;
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;  // puts the host's OrvaneTVSDKNetwork.plist there
    std::string cause;                          // what the line says of it
  };
  const auto writeText = [](std::string text) { return [text](const fs::path& file) { writeFile(file, text); }; };
  const std::vector<Case> cases = {
      {"a link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
       "is not a regular file"},
      {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "is not a regular file"},
      {"a folder", [](const fs::path& file) { fs::create_directory(file); }, "is not a regular file"},
      {"a link that leads nowhere", [](const fs::path& file) { fs::create_symlink(file.string() + ".gone", file); },
       "cannot be read (No such file or directory)"},
      {"2 GiB (sparse)",
       [](const fs::path& file) {
         writeFile(file, plistXml(kNetwork));
         fs::resize_file(file, std::uintmax_t{2} << 30);
       },
       "is larger than 1048576 bytes"},
      {"one byte past the bound", [](const fs::path& file) { writeFile(file, std::string(1024 * 1024 + 1, ' ')); },
       "is larger than 1048576 bytes"},
      {"not a property list", writeText("not a property list"), "is not a property list"},
      {"an array", writeText("<plist version=\"1.0\"><array><string>x</string></array></plist>"),
       "is not a property list holding a dictionary"},
  };
  // The analytics settings are told the same way, though a host need not have them.
  const std::map<std::string, std::string> needs = {{"OrvaneTVSDKNetwork", "the REST API has no address"},
                                                    {"OrvaneTVSDKKeen", kNoAnalytics}};
  writeLibrary("OrvaneTVSDKNetwork", plistXml(kNetwork));
  writeLibrary("OrvaneTVSDKKeen", plistXml(kKeen));
  for (const auto& [name, need] : needs) {
    for (const auto& c : cases) {
      SCOPED_TRACE(name + ": " + c.name);
      otvtest::ScratchFolder host;
      otvtest::ScopedHostResources resources(host.path());
      host.write("OrvaneSDKFirebase.plist", plistXml(kFirebase));
      if (name != "OrvaneTVSDKNetwork") host.write("OrvaneTVSDKNetwork.plist", plistXml(kNetwork));
      const fs::path file = host.path() / (name + ".plist");
      c.make(file);
      LogCapture log;
      Constants::reportMissingSettings();
      EXPECT_EQ(log.lines(), std::vector<std::string>{"Settings: " + file.string() + " " + c.cause + ": " + need});
    }
  }
}

// A file the process may not read says so. Root reads any file, so the tests lower the
// capabilities that let it while the line is made.
TEST_F(MissingSettingsTest, AHostFileThatMayNotBeReadSaysSo) {
  writeLibrary("OrvaneTVSDKNetwork", plistXml(kNetwork));
  writeHost("OrvaneSDKFirebase", plistXml(kFirebase));
  writeHost("OrvaneTVSDKNetwork", plistXml(kNetwork));
  writeHost("OrvaneTVSDKKeen", plistXml(kKeen));
  const auto folder = platform::foundation::ResourceBundle::host().directory();
  for (const char* name : {"OrvaneTVSDKNetwork.plist", "OrvaneTVSDKKeen.plist"}) {
    std::filesystem::permissions(folder / name, std::filesystem::perms::none);
  }
  otvtest::WithoutFileAccessOverride asAnyUser;
  if (!asAnyUser.active() && ::geteuid() == 0) OTV_CANNOT_RUN_HERE("root whose capabilities cannot be lowered");
  LogCapture log;
  Constants::reportMissingSettings();
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Settings: " + (folder / "OrvaneTVSDKNetwork.plist").string() +
                                                  " cannot be read (Permission denied): the REST API has no address; " +
                                                  (folder / "OrvaneTVSDKKeen.plist").string() +
                                                  " cannot be read (Permission denied): " + kNoAnalytics});
}

TEST_F(MissingSettingsTest, TheLibrarysFilesCountWhenTheHostHasNone) {
  writeLibrary("OrvaneTVSDKNetwork", plistXml(kNetwork));
  writeLibrary("OrvaneSDKFirebase", plistXml(kFirebase));
  LogCapture log;
  Constants::reportMissingSettings();
  EXPECT_TRUE(log.lines().empty());
}

// A host without settings files reads what is missing first when it takes the player, before the
// REST API's address is read and long before a channel request fails for want of it.
TEST_F(MissingSettingsTest, TheEntryObjectTellsItFirst) {
  TestEnvironment env;
  LogCapture log;
  auto player = otv::OrvaneTV::player();
  ASSERT_NE(player, nullptr);
  ASSERT_FALSE(log.lines().empty());
  EXPECT_TRUE(log.lines()[0].starts_with("Settings: OrvaneTVSDKNetwork.plist is not in " + hostFolder()))
      << log.lines()[0];
  EXPECT_NE(log.lines()[0].find("OrvaneSDKFirebase.plist is not in"), std::string::npos) << log.lines()[0];
  EXPECT_TRUE(log.contains("Api host {}, , "));

  // Once per process: the next call finds the entry object made.
  log.clear();
  EXPECT_EQ(otv::OrvaneTV::player(), player);
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace

}  // namespace otvtest
