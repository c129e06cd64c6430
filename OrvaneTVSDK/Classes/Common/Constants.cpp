#include "Common/Constants.h"

#include <climits>
#include <optional>
#include <string_view>
#include <vector>

#include "Common/SettingsHelper.h"
#include "Platform/Foundation/LogText.h"
#include "Platform/Foundation/ResourceBundle.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Runtime/Log.h"

namespace otv {

namespace {

using Dictionary = SettingsHelper::Dictionary;

// Placeholders in the form of the analytics service's ids; a deployment sets its own through
// "OrvaneTVSDKKeen".
constexpr std::string_view kKeenProjectId = "0123456789abcdef01234567";
constexpr std::string_view kKeenWriteKey =
    "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF"
    "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
constexpr std::string_view kKeenReadKey =
    "FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210"
    "FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210";

std::string textOrEmpty(const Dictionary& dictionary, std::string_view key) {
  const std::string* text = platform::foundation::textEntry(dictionary, key);
  return text ? *text : std::string();
}

// One settings read through an "_Environment" entry.
struct EnvironmentValue {
  Dictionary dictionary;
  std::string environment;
  std::string value;
};

EnvironmentValue readThroughEnvironment(std::string_view settingsName, std::string_view environmentKey) {
  EnvironmentValue found;
  found.dictionary = SettingsHelper::loadPlist(settingsName).value_or(Dictionary());
  found.environment = textOrEmpty(found.dictionary, environmentKey);
  found.value = textOrEmpty(found.dictionary, found.environment);
  return found;
}

// "<prefix><dictionary>, <environment>, <value>" on one console line.
void logFound(std::string_view prefix, const std::string& dictionary, const std::string& environment,
              const std::string& value) {
  using platform::foundation::oneLineText;
  platform::runtime::Log::line(std::string(prefix) + dictionary + ", " + oneLineText(environment) + ", " +
                               oneLineText(value));
}

std::string hostGetter(std::string_view environmentKey, std::string_view logPrefix) {
  const EnvironmentValue found = readThroughEnvironment("OrvaneTVSDKNetwork", environmentKey);
  logFound(logPrefix, platform::foundation::logText(found.dictionary), found.environment, found.value);
  return found.value;
}

std::string hostOrDefault(std::string_view environmentKey, std::string_view logPrefix, std::string_view fallback) {
  std::string host = hostGetter(environmentKey, logPrefix);
  return host.empty() ? std::string(fallback) : host;
}

// Keeps secrets out of the console: "****" plus the last four characters (not bytes: a UTF-8
// character is never cut) of a value of twelve characters or more. Looks at no more of the value
// than those characters, however long it is.
std::string masked(std::string_view text) {
  namespace utf8 = platform::foundation::utf8;
  if (text.empty()) return {};
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size() && characters < 12; ++characters) {
    const auto character = utf8::decode(text, at);
    at += character ? character->length : 1;
  }
  if (characters < 12) return "****";
  std::size_t lastFour = text.size();
  for (int i = 0; i < 4; ++i) lastFour = utf8::boundaryAtOrBefore(text, lastFour - 1);
  return "****" + std::string(text.substr(lastFour));
}

std::string keenGetter(std::string_view environmentKey, std::string_view logPrefix, std::string_view builtIn) {
  const EnvironmentValue found = readThroughEnvironment("OrvaneTVSDKKeen", environmentKey);
  logFound(logPrefix, platform::foundation::logText(found.dictionary, masked), found.environment, masked(found.value));
  return found.value.empty() ? std::string(builtIn) : found.value;
}

std::string firebaseEntry(std::string_view key) {
  return textOrEmpty(Constants::Firebase::propertiesValue().get(), key);
}

// Paths are shown whole, as long as the system lets them be.
constexpr std::size_t kPathBytes = PATH_MAX;

// What is wrong with the settings file `name` as a whole: not found (unless the file is
// `optional`), not a regular file, not readable, too large, or not a dictionary; nothing when it
// holds one. `need` says what goes without it.
std::optional<std::string> fileProblem(std::string_view name, std::string_view need, bool optional = false) {
  using platform::foundation::oneLineText;
  const std::string file = std::string(name) + ".plist";
  const auto path = SettingsHelper::pathForPlist(name);
  if (!path) {
    if (optional) return std::nullopt;
    const auto hostFolder = platform::foundation::ResourceBundle::host().directory().string();
    return file + " is not in " + oneLineText(hostFolder, kPathBytes) +
           " (nor among the library's resources): " + std::string(need);
  }
  const auto reading = SettingsHelper::readPlist(path->string());
  if (!reading.dictionary)
    return oneLineText(path->string(), kPathBytes) + " " + reading.problem + ": " + std::string(need);
  return std::nullopt;
}

// The REST API's address, read as `Constants::Api::host` reads it.
std::optional<std::string> apiHostProblem() {
  constexpr std::string_view kNeed = "the REST API has no address";
  if (auto problem = fileProblem("OrvaneTVSDKNetwork", kNeed)) return problem;
  const EnvironmentValue found = readThroughEnvironment("OrvaneTVSDKNetwork", "API_Host_Environment");
  if (!found.value.empty()) return std::nullopt;
  if (!platform::foundation::textEntry(found.dictionary, "API_Host_Environment")) {
    return "OrvaneTVSDKNetwork.plist has no API_Host_Environment: " + std::string(kNeed);
  }
  return "OrvaneTVSDKNetwork.plist holds no text under " + platform::foundation::oneLineText(found.environment) +
         ", which API_Host_Environment names: " + std::string(kNeed);
}

// The realtime database's address.
std::optional<std::string> databaseUrlProblem() {
  constexpr std::string_view kNeed = "the realtime database has no address";
  if (auto problem = fileProblem("OrvaneSDKFirebase", kNeed)) return problem;
  const auto dictionary = SettingsHelper::loadPlist("OrvaneSDKFirebase").value_or(Dictionary());
  if (!textOrEmpty(dictionary, "OTV_FIREBASE_DATABASE_URL").empty()) return std::nullopt;
  return "OrvaneSDKFirebase.plist has no OTV_FIREBASE_DATABASE_URL: " + std::string(kNeed);
}

// The analytics settings: a host need not have them (the built-in ids stand in), but a file it
// has and that cannot be read is told.
std::optional<std::string> analyticsSettingsProblem() {
  return fileProblem("OrvaneTVSDKKeen", "the analytics client uses its built-in ids and address", true);
}

}  // namespace

void Constants::reportMissingSettings() {
  std::vector<std::string> problems;
  for (auto problem : {apiHostProblem(), databaseUrlProblem(), analyticsSettingsProblem()}) {
    if (problem) problems.push_back(std::move(*problem));
  }
  if (problems.empty()) return;
  std::string line = "Settings: ";
  for (std::size_t i = 0; i < problems.size(); ++i) line += (i ? "; " : "") + problems[i];
  platform::runtime::Log::line(line);
}

std::string Constants::host() { return hostGetter("Host_Environment", "Host "); }

std::string Constants::Api::host() { return hostGetter("API_Host_Environment", "Api host "); }

std::string Constants::Twitch::streamAppId() { return streamAppIdValue().get(); }
void Constants::Twitch::setStreamAppId(std::string value) { streamAppIdValue().get() = std::move(value); }
platform::runtime::OnceValue<std::string>& Constants::Twitch::streamAppIdValue() {
  static platform::runtime::OnceValue<std::string> clientId([] {
    const auto social = SettingsHelper::loadPlist("OrvaneSDKSocial");
    return social ? textOrEmpty(*social, "TWITCH_CLIENT_ID") : std::string();
  });
  return clientId;
}
std::string Constants::Twitch::apiHost() {
  return hostOrDefault("Twitch_Api_Host_Environment", "Twitch api host ", "https://api.twitch.tv");
}
std::string Constants::Twitch::playlistHost() {
  return hostOrDefault("Twitch_Playlist_Host_Environment", "Twitch playlist host ", "https://usher.ttvnw.net");
}

std::string Constants::Keen::projectId() { return keenGetter("Project_Id_Environment", "Keen Id ", kKeenProjectId); }
std::string Constants::Keen::writeKey() { return keenGetter("Write_Key_Environment", "Keen write ", kKeenWriteKey); }
std::string Constants::Keen::readKey() { return keenGetter("Read_Key_Environment", "Keen read ", kKeenReadKey); }

std::string Constants::Firebase::apiKey() { return firebaseEntry("OTV_FIREBASE_API_KEY"); }
std::string Constants::Firebase::bundleId() { return firebaseEntry("OTV_FIREBASE_BUNDLE_ID"); }
std::string Constants::Firebase::clientId() { return firebaseEntry("OTV_FIREBASE_CLIENT_ID"); }
std::string Constants::Firebase::gcmSenderId() { return firebaseEntry("OTV_FIREBASE_GCM_SENDER_ID"); }
std::string Constants::Firebase::projectId() { return firebaseEntry("OTV_FIREBASE_PROJECT_ID"); }
std::string Constants::Firebase::googleAppId() { return firebaseEntry("OTV_FIREBASE_GOOGLE_APP_ID"); }
std::string Constants::Firebase::databaseUrl() { return firebaseEntry("OTV_FIREBASE_DATABASE_URL"); }
std::string Constants::Firebase::storageBucket() { return firebaseEntry("OTV_FIREBASE_STORAGE_BUCKET"); }
platform::runtime::OnceValue<Dictionary>& Constants::Firebase::propertiesValue() {
  static platform::runtime::OnceValue<Dictionary> properties(
      [] { return SettingsHelper::loadPlist("OrvaneSDKFirebase").value_or(Dictionary()); });
  return properties;
}

}  // namespace otv
