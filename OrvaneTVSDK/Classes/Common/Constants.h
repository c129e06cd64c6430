#pragma once

#include <string>

#include "Common/SettingsHelper.h"
#include "Platform/Runtime/OnceValue.h"

namespace otv {

/// The configuration getters: values from the settings dictionaries that the host app ships
/// (read through SettingsHelper), each the empty text when its dictionary or entry is missing or
/// holds no text. Nothing here fails.
///
/// In "OrvaneTVSDKNetwork" and "OrvaneTVSDKKeen" an entry whose key ends in "_Environment"
/// holds the key of the entry that holds the value, so one file can carry several environments.
/// The getters that log write one console line per call; control characters of the settings are
/// escaped in it, never in the values returned.
class Constants {
 public:
  Constants() = default;

  /// Checks the settings the SDK cannot work without, so that a host that lacks them reads why
  /// before any request fails: the REST API's address ("OrvaneTVSDKNetwork", read as `Api::host`
  /// reads it) and the realtime database's ("OTV_FIREBASE_DATABASE_URL" of "OrvaneSDKFirebase");
  /// also the analytics settings ("OrvaneTVSDKKeen") when the host has a file of that name that
  /// cannot be used (without one, the built-in ids stand in). Writes one console line, "Settings: "
  /// and the problems separated by "; ", each naming the file that is not found (and the host
  /// folder looked in), that cannot be read or is not a dictionary (with the cause), or the entry
  /// it lacks; nothing when all is there. Reads the files anew; keeps nothing.
  static void reportMissingSettings();

  /// The asset host put in front of relative image addresses. Read anew on every call through
  /// "OrvaneTVSDKNetwork"/"Host_Environment"; writes "Host <dictionary>, <environment>, <value>".
  static std::string host();

  class Api {
   public:
    Api() = default;
    /// The REST base URL (scheme, host and any path prefix, no trailing "/"). Read anew on every
    /// call through "OrvaneTVSDKNetwork"/"API_Host_Environment"; writes
    /// "Api host <dictionary>, <environment>, <value>".
    static std::string host();
  };

  class Twitch {
   public:
    Twitch() = default;
    /// The Twitch API client id: "TWITCH_CLIENT_ID" of "OrvaneSDKSocial", loaded at the first
    /// access (read or write) and kept for the process; later file changes are not seen.
    /// Concurrent first reads load once and all see the result.
    static std::string streamAppId();
    /// Replaces the client id for the rest of the process (after the first load has run).
    static void setStreamAppId(std::string value);
    /// Where the client id is kept once loaded (the test environment starts it afresh and puts
    /// it back; `reset()` makes the next access load it again).
    static platform::runtime::OnceValue<std::string>& streamAppIdValue();
    /// Base URL (scheme and host, no trailing "/") of the access-token service. Read anew on every
    /// call through "OrvaneTVSDKNetwork"/"Twitch_Api_Host_Environment"; "https://api.twitch.tv"
    /// when that gives the empty text. Writes "Twitch api host <dictionary>, <environment>, <value>".
    static std::string apiHost();
    /// Base URL of the HLS playlist service, likewise through "Twitch_Playlist_Host_Environment";
    /// "https://usher.ttvnw.net" by default. Writes "Twitch playlist host ...".
    static std::string playlistHost();
  };

  /// The analytics project's ids. Each getter reads "OrvaneTVSDKKeen" anew: the value its
  /// "_Environment" entry names when that value is present and non-empty text, otherwise the
  /// library's built-in placeholder. Writes "<prefix><dictionary>, <environment>, <value>" with
  /// every value of the dictionary and the value found masked ("****" and at most the last four
  /// characters), so no key reaches the console.
  class Keen {
   public:
    Keen() = default;
    static std::string projectId();  // "Project_Id_Environment", logged as "Keen Id "
    static std::string writeKey();   // "Write_Key_Environment", logged as "Keen write "
    static std::string readKey();    // "Read_Key_Environment", logged as "Keen read "
  };

  /// The realtime database client's options: entries of "OrvaneSDKFirebase", read once at the
  /// first call of any getter and kept for the process (an empty dictionary when there is none);
  /// concurrent first calls load once and all see the result. Nothing is logged.
  class Firebase {
   public:
    Firebase() = default;
    static std::string apiKey();         // "OTV_FIREBASE_API_KEY"
    static std::string bundleId();       // "OTV_FIREBASE_BUNDLE_ID"
    static std::string clientId();       // "OTV_FIREBASE_CLIENT_ID"
    static std::string gcmSenderId();    // "OTV_FIREBASE_GCM_SENDER_ID"
    static std::string projectId();      // "OTV_FIREBASE_PROJECT_ID"
    static std::string googleAppId();    // "OTV_FIREBASE_GOOGLE_APP_ID"
    static std::string databaseUrl();    // "OTV_FIREBASE_DATABASE_URL"
    static std::string storageBucket();  // "OTV_FIREBASE_STORAGE_BUCKET"
    /// Where the dictionary is kept once loaded (the test environment starts it afresh and puts
    /// it back; `reset()` makes the next call load it again).
    static platform::runtime::OnceValue<SettingsHelper::Dictionary>& propertiesValue();
  };
};

}  // namespace otv
