#include "Platform/Media/PlaylistAddresses.h"

#include <set>

namespace platform::media {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lowered(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string loweredText(std::string_view text) {
  std::string result;
  for (char c : text) result += lowered(c);
  return result;
}

// The length of the scheme `address` starts with, or 0 when it starts with none. GStreamer takes
// any text that starts with a scheme and ":" as an absolute address (no "//" needed) and makes a
// source for that scheme; anything else it joins to the playlist's own address.
std::size_t schemeLength(std::string_view address) {
  if (address.empty() || !isLetter(address[0])) return 0;
  std::size_t end = 1;
  while (end < address.size() && (isLetter(address[end]) || isDigit(address[end]) || address[end] == '+' ||
                                  address[end] == '-' || address[end] == '.'))
    ++end;
  return end < address.size() && address[end] == ':' ? end : 0;
}

// The absolute http and https addresses of a playlist, by where their scheme starts in it (and
// its length); `refused` once it lists any other scheme.
struct PlaylistScan {
  std::set<std::pair<std::size_t, std::size_t>> httpAddresses;
  bool refused = false;

  // `address` starts at `at` in the playlist.
  void address(std::string_view address, std::size_t at) {
    const std::size_t length = schemeLength(address);
    if (length == 0) return;
    const std::string scheme = loweredText(address.substr(0, length));
    if (scheme == "http" || scheme == "https")
      httpAddresses.emplace(at, length);
    else
      refused = true;
  }

  // `value` follows "URI=" at `at`. The demuxer reads it without its quotes, and a rendition's
  // from its first quote on; that quote lies before the value's first comma, where an unquoted
  // value ends.
  void uriAttribute(std::string_view value, std::size_t at) {
    address(value, at);
    const std::size_t quote = value.find('"');
    if (quote != std::string_view::npos && quote < value.find(',')) address(value.substr(quote + 1), at + quote + 1);
  }

  // `line` starts at `at`.
  void line(std::string_view line, std::size_t at) {
    if (line.empty()) return;
    if (line[0] != '#') return address(line, at);
    constexpr std::string_view kUri = "URI=";
    for (std::size_t found = line.find(kUri); found != std::string_view::npos; found = line.find(kUri, found + 1))
      uriAttribute(line.substr(found + kUri.size()), at + found + kUri.size());
  }

  explicit PlaylistScan(std::string_view playlist) {
    constexpr std::string_view kHeader = "#EXTM3U";
    std::size_t at = playlist.substr(0, kHeader.size()) == kHeader ? kHeader.size() : 0;
    while (!refused) {
      const std::size_t end = playlist.find('\n', at);
      std::string_view text = playlist.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
      line(text.substr(0, text.find('\r')), at);
      if (end == std::string_view::npos) break;
      at = end + 1;
    }
  }
};

}  // namespace

std::optional<std::string> playlistAddressFault(std::string_view playlist) {
  if (PlaylistScan(playlist).refused) return "not http or https";
  return std::nullopt;
}

std::optional<std::string> playlistForStream(std::string_view playlist) {
  const PlaylistScan scan(playlist);
  if (scan.refused) return std::nullopt;
  std::string result;
  result.reserve(playlist.size() + scan.httpAddresses.size() * (kStreamSchemePrefix.size()));
  std::size_t copied = 0;
  for (const auto& [at, length] : scan.httpAddresses) {
    result.append(playlist.substr(copied, at - copied));
    result.append(kStreamSchemePrefix);
    result.append(loweredText(playlist.substr(at, length)));
    copied = at + length;
  }
  result.append(playlist.substr(copied));
  return result;
}

std::string streamAddress(std::string_view url) {
  const std::size_t length = schemeLength(url);
  return std::string(kStreamSchemePrefix) + loweredText(url.substr(0, length)) + std::string(url.substr(length));
}

std::optional<std::string> httpAddressOf(std::string_view address) {
  if (loweredText(address.substr(0, kStreamSchemePrefix.size())) != kStreamSchemePrefix) return std::nullopt;
  return std::string(address.substr(kStreamSchemePrefix.size()));
}

}  // namespace platform::media
