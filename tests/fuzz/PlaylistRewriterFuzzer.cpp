// The playlist rewriter of the player's stream source: it refuses exactly the playlists the
// playlist check refuses, and what it passes on differs from what came in only by the stream
// scheme's prefix put before addresses (and their schemes written in lower case). Playlists run
// to megabytes: unless told otherwise (-max_len, -len_control), inputs up to 1 MiB are tried from
// the start, so a cost that grows faster than the input shows as a time-out.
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

// The flags the program adds to its arguments unless they are given.
constexpr const char* kLongInputs[] = {"-max_len=1048576", "-len_control=0"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> arguments;
  arguments.assign(*argv, *argv + *argc);
  for (const char* flag : kLongInputs) {
    const std::size_t name = std::strchr(flag, '=') - flag + 1;
    bool given = false;
    for (int i = 1; i < *argc; ++i) given = given || std::strncmp((*argv)[i], flag, name) == 0;
    if (!given) arguments.insert(arguments.begin() + 1, const_cast<char*>(flag));
  }
  *argc = int(arguments.size());
  arguments.push_back(nullptr);
  *argv = arguments.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::media;
  const std::string_view playlist = otvfuzz::text(data, size);
  const auto passedOn = playlistForStream(playlist);
  otvfuzz::require(passedOn.has_value() == !playlistFault(playlist).has_value());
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
