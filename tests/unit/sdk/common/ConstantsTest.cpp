#include <latch>
#include <regex>
#include <thread>
#include <vector>

#include "Platform/Runtime/Log.h"
#include "support/SettingsTestSupport.h"

namespace otvtest {

namespace {

using otv::Constants;
using platform::runtime::LogCapture;
using otvtest::plistXml;
using otvtest::str;

class KeenFirebaseTest : public otvtest::SettingsTest {};

const std::string kSecretWriteKey = "SECRETWRITEKEY0123456789ABCDEF";
const std::string kSecretReadKey = "SECRETREADKEY9876543210FEDCBA";

TEST_F(KeenFirebaseTest, KeenGettersFallBackToTheBuiltInPlaceholdersOfTheServicesForm) {
  LogCapture log;
  const std::string projectId = Constants::Keen::projectId();
  const std::string writeKey = Constants::Keen::writeKey();
  const std::string readKey = Constants::Keen::readKey();
  EXPECT_TRUE(std::regex_match(projectId, std::regex("[0-9a-f]{24}"))) << projectId;
  EXPECT_TRUE(std::regex_match(writeKey, std::regex("[0-9A-F]{192}"))) << writeKey;
  EXPECT_TRUE(std::regex_match(readKey, std::regex("[0-9A-F]{192}"))) << readKey;
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Keen Id {}, , ", "Keen write {}, , ", "Keen read {}, , "}));
}

TEST_F(KeenFirebaseTest, KeenGettersTakeANonEmptyValueTheirEnvironmentNamesAndNeverLogASecret) {
  writeHost("OrvaneTVSDKKeen", plistXml({
                                   {"Project_Id_Environment", str("PROJECT")},
                                   {"PROJECT", str("abcdefabcdefabcdefab1234")},
                                   {"Write_Key_Environment", str("WRITE")},
                                   {"WRITE", str(kSecretWriteKey)},
                                   {"Read_Key_Environment", str("READ")},
                                   {"READ", str(kSecretReadKey)},
                                   {"EMPTY", str("")},
                                   {"SHORT", str("abc")},
                               }));
  LogCapture log;
  EXPECT_EQ(Constants::Keen::projectId(), "abcdefabcdefabcdefab1234");
  EXPECT_EQ(Constants::Keen::writeKey(), kSecretWriteKey);
  EXPECT_EQ(Constants::Keen::readKey(), kSecretReadKey);
  const std::string dictionary =
      "{EMPTY = ; PROJECT = ****1234; Project_Id_Environment = ****; READ = ****DCBA; Read_Key_Environment = ****; "
      "SHORT = ****; WRITE = ****CDEF; Write_Key_Environment = ****}";
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "Keen Id " + dictionary + ", PROJECT, ****1234",
                             "Keen write " + dictionary + ", WRITE, ****CDEF",
                             "Keen read " + dictionary + ", READ, ****DCBA",
                         }));
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
    EXPECT_EQ(line.find("abcdef"), std::string::npos) << line;
  }
}

TEST_F(KeenFirebaseTest, KeenMaskKeepsWholeCharactersAndOneLine) {
  struct Case {
    std::string value;   // the text under "R" (XML)
    std::string logged;  // what the log line shows for it
  };
  const std::vector<Case> cases = {
      {"ключ-ключ-ключ", "****ключ"},
      {"0123456789ab&#10;", R"(****9ab\n)"},
      {"ключ-ключ-к", "****"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    writeHost("OrvaneTVSDKKeen", plistXml({{"Read_Key_Environment", str("R")}, {"R", str(c.value)}}));
    LogCapture log;
    Constants::Keen::readKey();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Keen read {R = " + c.logged +
                                                     "; Read_Key_Environment = ****}, R, " + c.logged}));
  }
}

TEST_F(KeenFirebaseTest, KeenGettersUseTheBuiltInValueWhenTheNamedEntryGivesNoText) {
  const std::string builtInWriteKey = Constants::Keen::writeKey();
  struct Case {
    std::string name;
    std::map<std::string, std::string> entries;
    std::string loggedTail;  // ", <environment>, <masked value>"
  };
  const std::vector<Case> cases = {
      {"environment is a number", {{"Write_Key_Environment", "<integer>5</integer>"}}, ", , "},
      {"names a missing entry", {{"Write_Key_Environment", str("NOPE")}}, ", NOPE, "},
      {"names an empty text", {{"Write_Key_Environment", str("W")}, {"W", str("")}}, ", W, "},
      {"names a number", {{"Write_Key_Environment", str("W")}, {"W", "<integer>7</integer>"}}, ", W, "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeHost("OrvaneTVSDKKeen", plistXml(c.entries));
    LogCapture log;
    EXPECT_EQ(Constants::Keen::writeKey(), builtInWriteKey);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("Keen write {"));
    EXPECT_TRUE(log.lines()[0].ends_with(c.loggedTail)) << log.lines()[0];
  }
}

TEST_F(KeenFirebaseTest, FirebaseGettersReadTheirFileOnceAndGiveOnlyText) {
  useHostFixture("binary");
  LogCapture log;
  EXPECT_EQ(Constants::Firebase::googleAppId(), "1:2:ios:3");
  EXPECT_EQ(Constants::Firebase::apiKey(), "api-key-1");
  EXPECT_EQ(Constants::Firebase::bundleId(), "com.example.host");
  EXPECT_EQ(Constants::Firebase::clientId(), "client-1");
  EXPECT_EQ(Constants::Firebase::gcmSenderId(), "");  // stored as a number
  EXPECT_EQ(Constants::Firebase::projectId(), "project-1");
  EXPECT_EQ(Constants::Firebase::databaseUrl(), "https://db.example.com");
  EXPECT_EQ(Constants::Firebase::storageBucket(), "");
  EXPECT_TRUE(log.lines().empty());

  // Later changes of the file are not seen.
  useHostFixture("missing");
  EXPECT_EQ(Constants::Firebase::databaseUrl(), "https://db.example.com");
}

TEST_F(KeenFirebaseTest, MissingFirebaseFileStaysEmptyForTheProcess) {
  EXPECT_EQ(Constants::Firebase::apiKey(), "");
  writeHost("OrvaneSDKFirebase", plistXml({{"OTV_FIREBASE_API_KEY", str("late")}}));
  EXPECT_EQ(Constants::Firebase::apiKey(), "");
  EXPECT_EQ(Constants::Firebase::databaseUrl(), "");
  Constants::Firebase::propertiesValue().reset();
  EXPECT_EQ(Constants::Firebase::apiKey(), "late");
}

}  // namespace

// Two threads that read the once-only settings at the same moment load them once and both see
// them. The files are large so that the first load is still running when the second read comes.
TEST_F(KeenFirebaseTest, ConcurrentFirstReadsOfTheOnceOnlySettingsAllSeeTheFile) {
  std::map<std::string, std::string> social = {{"TWITCH_CLIENT_ID", str("twitch-1")}};
  std::map<std::string, std::string> firebase = {{"OTV_FIREBASE_API_KEY", str("api-key-1")}};
  for (int i = 0; i < 20000; ++i) {
    social["padding" + std::to_string(i)] = str("x");
    firebase["padding" + std::to_string(i)] = str("x");
  }
  writeHost("OrvaneSDKSocial", plistXml(social));
  writeHost("OrvaneSDKFirebase", plistXml(firebase));

  std::latch start(2);
  std::vector<std::string> seen(4);
  std::vector<std::thread> readers;
  for (std::size_t i = 0; i < 2; ++i) {
    readers.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[2 * i] = Constants::Twitch::streamAppId();
      seen[2 * i + 1] = Constants::Firebase::apiKey();
    });
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(seen, (std::vector<std::string>{"twitch-1", "api-key-1", "twitch-1", "api-key-1"}));
}
}  // namespace otvtest
