// The playlist rewriter of the player's stream source: it refuses exactly the playlists the
// address check refuses, and what it passes on differs from what came in only by the stream
// scheme's prefix put before addresses (and their schemes written in lower case).
#include <string>

#include "FuzzSupport.h"
#include "Platform/Media/PlaylistAddresses.h"

namespace {

std::string lowered(std::string_view text) {
  std::string result;
  for (char c : text) result += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return result;
}

}  // namespace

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
