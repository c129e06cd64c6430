#include <map>
#include <set>
#include <string>
#include <vector>

#include "Common/Constants.h"
#include "Platform/Runtime/Log.h"
#include "support/SettingsTestSupport.h"

namespace otvtest {

namespace {

using otv::Constants;
using otv::SettingsHelper;

// The settings template the README points hosts to.
const std::string kTemplate = std::string(OTV_TEST_FIXTURES_DIR) + "/../../docs/host-settings";

class SettingsTemplateTest : public otvtest::SettingsTest {
 protected:
  SettingsTemplateTest() { platform::foundation::ResourceBundle::setHostDirectory(kTemplate); }
};

// Every getter finds its value in the template, so each key is there and spelled as the SDK
// reads it; the values are the template's own, never the built-in fallbacks.
TEST_F(SettingsTemplateTest, EveryGetterReadsItsValueFromTheTemplate) {
  platform::runtime::LogCapture quiet;
  EXPECT_EQ(Constants::Api::host(), "https://api.example.com/v1");
  EXPECT_EQ(Constants::host(), "https://cdn.example.com");
  EXPECT_EQ(Constants::Twitch::apiHost(), "https://api.twitch.tv");
  EXPECT_EQ(Constants::Twitch::playlistHost(), "https://usher.ttvnw.net");
  EXPECT_EQ(Constants::Twitch::streamAppId(), "your-client-id");
  EXPECT_EQ(Constants::Keen::projectId(), "your-project-id");
  EXPECT_EQ(Constants::Keen::writeKey(), "your-write-key");
  EXPECT_EQ(Constants::Keen::readKey(), "your-read-key");
  for (const std::string& value :
       {Constants::Firebase::apiKey(), Constants::Firebase::bundleId(), Constants::Firebase::clientId(),
        Constants::Firebase::gcmSenderId(), Constants::Firebase::projectId(), Constants::Firebase::googleAppId(),
        Constants::Firebase::databaseUrl(), Constants::Firebase::storageBucket()}) {
    EXPECT_FALSE(value.empty());
  }
  EXPECT_EQ(Constants::Firebase::databaseUrl(), "https://orvane-example.firebaseio.com");

  platform::runtime::LogCapture log;
  Constants::reportMissingSettings();
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

// Each file holds exactly the keys the SDK reads (and the entries its "_Environment" keys name):
// nothing a host would fill in for nothing.
TEST_F(SettingsTemplateTest, EachFileHoldsTheKeysTheSdkReadsAndNoOthers) {
  const std::map<std::string, std::vector<std::string>> read = {
      {"OrvaneTVSDKNetwork",
       {"API_Host_Environment", "Host_Environment", "Twitch_Api_Host_Environment", "Twitch_Playlist_Host_Environment"}},
      {"OrvaneSDKFirebase",
       {"OTV_FIREBASE_API_KEY", "OTV_FIREBASE_BUNDLE_ID", "OTV_FIREBASE_CLIENT_ID", "OTV_FIREBASE_GCM_SENDER_ID",
        "OTV_FIREBASE_PROJECT_ID", "OTV_FIREBASE_GOOGLE_APP_ID", "OTV_FIREBASE_DATABASE_URL",
        "OTV_FIREBASE_STORAGE_BUCKET"}},
      {"OrvaneTVSDKKeen",
       {"Base_Url_Environment", "Project_Id_Environment", "Write_Key_Environment", "Read_Key_Environment"}},
      {"OrvaneSDKSocial", {"TWITCH_CLIENT_ID"}},
  };
  for (const auto& [name, keys] : read) {
    SCOPED_TRACE(name);
    const auto dictionary = SettingsHelper::extractPlist(kTemplate + "/" + name + ".plist");
    ASSERT_TRUE(dictionary);
    std::set<std::string> expected(keys.begin(), keys.end());
    for (const auto& key : keys) {
      if (!key.ends_with("_Environment")) continue;
      const std::string* named = platform::foundation::textEntry(*dictionary, key);
      ASSERT_NE(named, nullptr) << key;
      expected.insert(*named);
    }
    std::set<std::string> present;
    for (const auto& [key, value] : *dictionary) {
      EXPECT_NE(platform::foundation::textEntry(*dictionary, key), nullptr) << key << " holds no text";
      present.insert(key);
    }
    EXPECT_EQ(present, expected);
  }
}

}  // namespace

}  // namespace otvtest
