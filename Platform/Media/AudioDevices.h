#pragma once

#include <string>
#include <vector>

namespace platform::media {

/// Where a machine announces the places sound can be played: the sockets of a sound server
/// (PulseAudio, or PipeWire speaking its protocol) and the folder of ALSA's device files.
struct AudioDevicePlaces {
  /// A sound server named by the environment (PULSE_SERVER): it may be anywhere.
  bool serverNamed = false;
  /// Socket paths a local sound server listens on.
  std::vector<std::string> serverSockets;
  /// The folder holding ALSA's device files; a playback device is a file "pcmC<card>D<device>p".
  std::string alsaDeviceFolder = "/dev/snd";

  /// The places for this process: PULSE_SERVER, the server socket under XDG_RUNTIME_DIR (or
  /// /run/user/<uid>) and the system-wide one, and /dev/snd.
  static AudioDevicePlaces ofThisProcess();
};

/// Whether some audio output may open: a named sound server, a server socket that exists, or an
/// ALSA playback device file. Looks at files only and opens no device, so it prints nothing:
/// asking ALSA to open its default device on a machine without a sound card makes it write
/// error lines to the process's standard error.
bool audioOutputMayOpen(const AudioDevicePlaces& places);

}  // namespace platform::media
