#pragma once

#include <string>

namespace demo {

/// The backend's addresses as the host settings files name them, read the way the SDK reads them:
/// the REST API from OrvaneTVSDKNetwork.plist (the entry that API_Host_Environment names), the
/// realtime database from OrvaneSDKFirebase.plist (OTV_FIREBASE_DATABASE_URL) and the analytics
/// collector from OrvaneTVSDKKeen.plist (the entry that Base_Url_Environment names). The files are
/// the host's own, in its resource folder (platform::foundation::ResourceBundle::host()). An
/// address a file or key does not give is empty.
struct HostSettings {
  std::string apiAddress;
  std::string databaseAddress;
  std::string collectorAddress;

  static HostSettings read();
};

}  // namespace demo
