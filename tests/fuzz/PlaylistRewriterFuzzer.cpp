// The playlist rewriter of the player's stream source: it refuses exactly the playlists the
// address check refuses, and what it passes on differs from what came in only by the stream
// scheme's prefix put before addresses (and their schemes written in lower case). Playlists run
// to megabytes: inputs up to kLongestInput are tried unless -max_len says otherwise, so a cost
// that grows faster than the input shows as a time-out.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Platform/Media/PlaylistAddresses.h"

namespace {

std::string lowered(std::string_view text) {
  std::string result;
  for (char c : text) result += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return result;
}

constexpr const char* kLongestInput = "-max_len=1048576";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return 0;
  static std::vector<char*> arguments;
  arguments.assign(*argv, *argv + *argc);
  arguments.insert(arguments.begin() + 1, const_cast<char*>(kLongestInput));
  arguments.push_back(nullptr);
  *argv = arguments.data();
  ++*argc;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::media;
  const std::string_view playlist = otvfuzz::text(data, size);
  const auto passedOn = playlistForStream(playlist);
  otvfuzz::require(passedOn.has_value() == !playlistAddressFault(playlist).has_value());
  if (!passedOn) return 0;
  const std::string in = lowered(playlist), out = lowered(*passedOn);
  std::size_t i = 0, o = 0;
  while (i < in.size() && o < out.size()) {
    if (in[i] == out[o]) {
      ++i, ++o;
      continue;
    }
    otvfuzz::require(std::string_view(out).substr(o, kStreamSchemePrefix.size()) == kStreamSchemePrefix);
    o += kStreamSchemePrefix.size();
  }
  // A prefix may also stand at the very end only if an address starts there, which it cannot.
  otvfuzz::require(i == in.size() && o == out.size());
  return 0;
}
