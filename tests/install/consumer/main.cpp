// A host app as a user of the installed package builds it: find_package, link, run.
#include <cstdio>

#include "OrvaneTVSDKVersion.h"
#include "Platform/Foundation/JsonObject.h"
#include "Platform/Foundation/ResourceBundle.h"
#include "Services/API/Entities/OTVChannel.h"

int main() {
  auto json = platform::foundation::JsonObject::parse(R"({"_id":"c1","name":"Channel one"})");
  if (!json) return 1;
  otv::OTVChannel channel(*json);
  auto font = platform::foundation::ResourceBundle::library().pathForResource("Roboto-Regular", "ttf");
  std::printf("%s %s %s\n", otv::sdkVersion(), channel.name.value_or("").c_str(), font ? "resources" : "none");
  return channel.name == "Channel one" && font ? 0 : 1;
}
