#include "Platform/Media/AudioDevices.h"

#include <glib.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <system_error>

namespace platform::media {

AudioDevicePlaces AudioDevicePlaces::ofThisProcess() {
  AudioDevicePlaces places;
  const char* named = g_getenv("PULSE_SERVER");
  places.serverNamed = named != nullptr && *named != '\0';
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  const std::string runtimeFolder =
      runtime != nullptr && *runtime != '\0' ? std::string(runtime) : "/run/user/" + std::to_string(getuid());
  places.serverSockets = {runtimeFolder + "/pulse/native", "/run/pulse/native", "/var/run/pulse/native"};
  return places;
}

bool audioOutputMayOpen(const AudioDevicePlaces& places) {
  if (places.serverNamed) return true;
  std::error_code error;
  for (const auto& socket : places.serverSockets)
    if (std::filesystem::exists(socket, error)) return true;
  static const std::regex playbackDevice("pcmC[0-9]+D[0-9]+p");
  for (std::filesystem::directory_iterator it(places.alsaDeviceFolder, error), end; !error && it != end;
       it.increment(error)) {
    if (std::regex_match(it->path().filename().string(), playbackDevice)) return true;
  }
  return false;
}

}  // namespace platform::media
