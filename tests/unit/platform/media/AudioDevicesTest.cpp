#include "Platform/Media/AudioDevices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScratchFolder.h"

namespace otvtest {
namespace {

using platform::media::AudioDevicePlaces;
using platform::media::audioOutputMayOpen;

TEST(AudioDevicesTest, AnOutputMayOpenOnlyWhereAServerOrAPlaybackDeviceIsAnnounced) {
  struct Case {
    const char* what;
    bool serverNamed;
    std::vector<std::string> files;  // in the scratch folder, which holds the socket and the devices
    bool mayOpen;
  };
  const std::vector<Case> cases = {
      {"nothing at all", false, {}, false},
      {"capture and control devices only", false, {"controlC0", "pcmC0D0c", "timer"}, false},
      {"a playback device", false, {"controlC0", "pcmC0D3p"}, true},
      {"a server socket", false, {"native"}, true},
      {"a server named by the environment", true, {}, true},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    for (const auto& name : c.files) folder.write(name, "");
    AudioDevicePlaces places;
    places.serverNamed = c.serverNamed;
    places.serverSockets = {folder.file("native").string()};
    places.alsaDeviceFolder = folder.path().string();
    EXPECT_EQ(audioOutputMayOpen(places), c.mayOpen) << c.what;
  }
  AudioDevicePlaces missing;
  missing.serverSockets = {"/nonexistent/pulse/native"};
  missing.alsaDeviceFolder = "/nonexistent/snd";
  EXPECT_FALSE(audioOutputMayOpen(missing));
}

}  // namespace
}  // namespace otvtest
