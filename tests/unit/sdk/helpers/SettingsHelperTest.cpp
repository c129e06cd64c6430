#include "Common/SettingsHelper.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/Foundation/LogText.h"
#include "Platform/Runtime/Log.h"
#include "support/SettingsTestSupport.h"

namespace otvtest {

namespace {

using otv::Constants;
using otv::SettingsHelper;
using otvtest::plistXml;
using otvtest::str;
using platform::runtime::LogCapture;

class SettingsHelperTest : public otvtest::SettingsTest {};

TEST_F(SettingsHelperTest, HostFileInAnyFormWinsAndAHostFileThatFailsHidesTheLibrarysFile) {
  struct Case {
    std::string hostFixture;
    std::optional<std::string> apiHost;  // "API_STAGE" of the dictionary found, when one is found
  };
  const std::vector<Case> cases = {
      {"xml", "https://stage.example.com/api/v1"},
      {"binary", "https://stage.example.com/api/v1"},
      {"bom", "https://stage.example.com/api/v1"},
      {"broken", std::nullopt},
      {"array", std::nullopt},
  };
  useLibraryFixture("library");
  for (const auto& c : cases) {
    useHostFixture(c.hostFixture);
    const auto dictionary = SettingsHelper::loadPlist("OrvaneTVSDKNetwork");
    ASSERT_EQ(dictionary.has_value(), c.apiHost.has_value()) << c.hostFixture;
    if (dictionary) {
      EXPECT_EQ(*platform::foundation::textEntry(*dictionary, "API_STAGE"), *c.apiHost);
    }
  }
}

TEST_F(SettingsHelperTest, LibraryFileIsUsedOnlyWhenTheHostHasNone) {
  EXPECT_EQ(SettingsHelper::loadPlist("OrvaneTVSDKNetwork"), std::nullopt);
  useLibraryFixture("library");
  const auto dictionary = SettingsHelper::loadPlist("OrvaneTVSDKNetwork");
  ASSERT_TRUE(dictionary);
  EXPECT_EQ(*platform::foundation::textEntry(*dictionary, "LIB_API"), "https://library.example.com/api");
  EXPECT_EQ(SettingsHelper::loadPlist(std::nullopt), std::nullopt);
  EXPECT_EQ(SettingsHelper::loadPlist("../library/OrvaneTVSDKNetwork"), std::nullopt);
  EXPECT_EQ(SettingsHelper::extractPlist(otvtest::kFixtures + "missing.plist"), std::nullopt);
}

// The host getters: the environment entry names the entry that holds the value.
TEST_F(SettingsHelperTest, HostGettersFollowTheEnvironmentEntryAndLogWhatTheyFound) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> entries;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"names a text",
       {{"API_Host_Environment", str("PROD")}, {"PROD", str("https://api.example.com")}},
       "https://api.example.com"},
      {"value kept as written", {{"API_Host_Environment", str("PROD")}, {"PROD", str(" https://a/ ")}}, " https://a/ "},
      {"names a missing entry", {{"API_Host_Environment", str("STAGE")}, {"PROD", str("https://a")}}, ""},
      {"names a number", {{"API_Host_Environment", str("PROD")}, {"PROD", "<integer>8</integer>"}}, ""},
      {"differs in letter case", {{"API_Host_Environment", str("prod")}, {"PROD", str("https://a")}}, ""},
      {"environment not text",
       {{"API_Host_Environment", "<true/>"}, {"", str("https://empty-key")}},
       "https://empty-key"},
      {"environment missing, empty key", {{"", str("https://empty-key")}}, "https://empty-key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeHost("OrvaneTVSDKNetwork", plistXml(c.entries));
    LogCapture log;
    EXPECT_EQ(Constants::Api::host(), c.expected);
    ASSERT_EQ(log.lines().size(), 1u);
    const auto dictionary = SettingsHelper::loadPlist("OrvaneTVSDKNetwork");
    ASSERT_TRUE(dictionary);
    const std::string* environment = platform::foundation::textEntry(*dictionary, "API_Host_Environment");
    EXPECT_EQ(log.lines()[0], "Api host " + platform::foundation::logText(*dictionary) + ", " +
                                  (environment ? *environment : "") + ", " + c.expected);
  }
}

TEST_F(SettingsHelperTest, HostGettersReturnLineBreaksAsWrittenButLogOneLine) {
  writeHost("OrvaneTVSDKNetwork",
            plistXml({{"Host_Environment", str("A&#10;B")}, {"A\nB", str("https://a&#10;/b\t")}}));
  LogCapture log;
  EXPECT_EQ(Constants::host(), "https://a\n/b\t");
  EXPECT_EQ(
      log.lines(),
      (std::vector<std::string>{R"(Host {A\nB = https://a\n/b\t; Host_Environment = A\nB}, A\nB, https://a\n/b\t)"}));
}

// The settings lines carry at most kLogValueBytes of any value, cut with its whole length, and
// mask the analytics values from their ends alone: a settings file of megabytes gives short lines.
// The getters still return the values whole.
TEST_F(SettingsHelperTest, SettingsLinesCarryAtMostABoundedPartOfEachValue) {
  const std::string huge(256 * 1024, 'a');  // thrice in a file stays under the 1 MiB a file may hold
  const std::string shown = std::string(1024, 'a') + "…[262144 bytes]";
  struct Case {
    std::string name;
    std::string settings;  // the file written
    std::map<std::string, std::string> entries;
    std::function<std::string()> getter;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"a network value",
       "OrvaneTVSDKNetwork",
       {{"API_Host_Environment", str("PROD")}, {"PROD", str(huge)}},
       [] { return Constants::Api::host(); },
       "Api host {API_Host_Environment = PROD; PROD = " + shown + "}, PROD, " + shown},
      {"a network key named by the environment",
       "OrvaneTVSDKNetwork",
       {{"Host_Environment", str(huge)}, {huge, str(huge)}},
       [] { return Constants::host(); },
       "Host {Host_Environment = " + shown + "; " + shown + " = " + shown + "}, " + shown + ", " + shown},
      {"an analytics value",
       "OrvaneTVSDKKeen",
       {{"Read_Key_Environment", str("R")}, {"R", str("ключ" + huge + "&#10;abc")}},
       [] { return Constants::Keen::readKey(); },
       R"(Keen read {R = ****\nabc; Read_Key_Environment = ****}, R, ****\nabc)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeHost(c.settings, plistXml(c.entries));
    LogCapture log;
    EXPECT_GE(c.getter().size(), huge.size());
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
  }
}

TEST_F(SettingsHelperTest, HostGettersReadTheFileAnewOnEveryCall) {
  useHostFixture("xml");
  LogCapture log;
  EXPECT_EQ(Constants::host(), "https://assets.example.com");
  EXPECT_EQ(Constants::Api::host(), "https://stage.example.com/api/v1");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "Host {API_Host_Environment = API_STAGE; API_PROD = https://api.example.com/v1; "
                             "API_STAGE = https://stage.example.com/api/v1; ASSET_PROD = https://assets.example.com; "
                             "Host_Environment = ASSET_PROD; Retries = 3}, ASSET_PROD, https://assets.example.com",
                             "Api host {API_Host_Environment = API_STAGE; API_PROD = https://api.example.com/v1; "
                             "API_STAGE = https://stage.example.com/api/v1; ASSET_PROD = https://assets.example.com; "
                             "Host_Environment = ASSET_PROD; Retries = 3}, API_STAGE, https://stage.example.com/api/v1",
                         }));

  useHostFixture("missing");
  log.clear();
  EXPECT_EQ(Constants::host(), "");
  EXPECT_EQ(Constants::Api::host(), "");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Host {}, , ", "Api host {}, , "}));

  useHostFixture("broken");
  useLibraryFixture("library");
  EXPECT_EQ(Constants::Api::host(), "");

  platform::foundation::ResourceBundle::setHostDirectory(otvtest::kFixtures + "missing");
  EXPECT_EQ(Constants::Api::host(), "https://library.example.com/api");
}

TEST_F(SettingsHelperTest, EachRequestSeesTheCurrentFile) {
  std::vector<std::string> hosts;
  for (const char* url : {"https://one.example.com", "https://one.example.com", "https://two.example.com"}) {
    writeHost("OrvaneTVSDKNetwork", plistXml({{"API_Host_Environment", str("E")}, {"E", str(url)}}));
    hosts.push_back(Constants::Api::host());
  }
  EXPECT_EQ(hosts, (std::vector<std::string>{"https://one.example.com", "https://one.example.com",
                                             "https://two.example.com"}));
}

TEST_F(SettingsHelperTest, TwitchClientIdLoadsOnceAndThenOnlyChangesByWrites) {
  EXPECT_EQ(Constants::Twitch::streamAppId(), "");
  writeHost("OrvaneSDKSocial", plistXml({{"TWITCH_CLIENT_ID", str("late")}}));
  EXPECT_EQ(Constants::Twitch::streamAppId(), "");
  Constants::Twitch::setStreamAppId("written");
  EXPECT_EQ(Constants::Twitch::streamAppId(), "written");

  Constants::Twitch::streamAppIdValue().reset();
  EXPECT_EQ(Constants::Twitch::streamAppId(), "late");

  Constants::Twitch::streamAppIdValue().reset();
  writeHost("OrvaneSDKSocial", plistXml({{"TWITCH_CLIENT_ID", "<integer>12</integer>"}}));
  EXPECT_EQ(Constants::Twitch::streamAppId(), "");

  Constants::Twitch::streamAppIdValue().reset();
  Constants::Twitch::setStreamAppId("first write");
  writeHost("OrvaneSDKSocial", plistXml({{"TWITCH_CLIENT_ID", str("after")}}));
  EXPECT_EQ(Constants::Twitch::streamAppId(), "first write");

  Constants::Twitch::streamAppIdValue().reset();
  useHostFixture("missing");
  useLibraryFixture("library");
  LogCapture log;
  EXPECT_EQ(Constants::Twitch::streamAppId(), "library-twitch-id");
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace

}  // namespace otvtest
