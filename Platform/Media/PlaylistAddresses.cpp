#include "Platform/Media/PlaylistAddresses.h"

#include <algorithm>
#include <atomic>
#include <vector>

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

// Whether `scheme` is http or https, in any case.
bool isHttpScheme(std::string_view scheme) {
  constexpr std::string_view kHttps = "https";
  if (scheme.size() != 4 && scheme.size() != 5) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (lowered(scheme[i]) != kHttps[i]) return false;
  return true;
}

// The absolute http and https addresses of a playlist, by where their scheme starts in it; the
// fault that ended the reading, or `stopped` once `stop` was requested.
// Each byte of the playlist is read a bounded number of times, however its lines and attributes
// are laid out.
struct PlaylistScan {
  std::vector<std::size_t> httpAddresses;
  std::optional<PlaylistFault> fault;
  bool stopped = false;
  std::size_t segments = 0;

  // `address` starts at `at` in the playlist.
  void address(std::string_view address, std::size_t at) {
    const std::size_t length = schemeLength(address);
    if (length == 0) return;
    if (isHttpScheme(address.substr(0, length)))
      httpAddresses.push_back(at);
    else
      fault = PlaylistFault::otherScheme;
  }

  // `line` starts at `at`. The value after every "URI=" is an address; the demuxer reads it
  // without its quotes, and a rendition's from its first quote on: that quote lies before the
  // value's first comma, where an unquoted value ends. So the value's first quote or comma, the
  // same for every value before it, is looked for once, and a quote's address is read once.
  void line(std::string_view line, std::size_t at, const std::stop_token& stop) {
    if (line.empty()) return;
    if (line[0] != '#') {
      if (++segments > kMostPlaylistSegments) {
        fault = PlaylistFault::manySegments;
        return;
      }
      return address(line, at);
    }
    constexpr std::string_view kUri = "URI=";
    std::size_t mark = 0;  // the first quote or comma at or after the current value
    bool marked = false;
    std::size_t quoteRead = std::string_view::npos;
    for (std::size_t found = line.find(kUri); found != std::string_view::npos && !fault;
         found = line.find(kUri, found + 1)) {
      if (stop.stop_requested()) {
        stopped = true;
        return;
      }
      const std::size_t value = found + kUri.size();
      address(line.substr(value), at + value);
      if (!marked || (mark != std::string_view::npos && mark < value)) {
        mark = line.find_first_of("\",", value);
        marked = true;
      }
      if (mark != std::string_view::npos && line[mark] == '"' && mark != quoteRead) {
        quoteRead = mark;
        address(line.substr(mark + 1), at + mark + 1);
      }
    }
  }

  PlaylistScan(std::string_view playlist, const std::stop_token& stop) {
    constexpr std::string_view kHeader = "#EXTM3U";
    std::size_t at = playlist.substr(0, kHeader.size()) == kHeader ? kHeader.size() : 0;
    while (!fault && !stopped) {
      if (stop.stop_requested()) {
        stopped = true;
        break;
      }
      const std::size_t end = playlist.find('\n', at);
      std::string_view text = playlist.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
      line(text.substr(0, text.find('\r')), at, stop);
      if (end == std::string_view::npos) break;
      at = end + 1;
    }
    // A quote's address may lie past the values that follow it on its line.
    std::sort(httpAddresses.begin(), httpAddresses.end());
    httpAddresses.erase(std::unique(httpAddresses.begin(), httpAddresses.end()), httpAddresses.end());
  }
};

}  // namespace

std::optional<PlaylistFault> playlistFault(std::string_view playlist) {
  return PlaylistScan(playlist, std::stop_token()).fault;
}

namespace {
std::atomic<PlaylistRewriteProbe> rewriteProbe{nullptr};
}  // namespace

void setPlaylistRewriteProbe(PlaylistRewriteProbe probe) { rewriteProbe = probe; }

std::optional<std::string> playlistForStream(std::string_view playlist, const std::stop_token& stop) {
  if (const PlaylistRewriteProbe probe = rewriteProbe) probe(stop);
  const PlaylistScan scan(playlist, stop);
  if (scan.fault || scan.stopped) return std::nullopt;
  std::string result;
  result.reserve(playlist.size() + scan.httpAddresses.size() * (kStreamSchemePrefix.size()));
  std::size_t copied = 0;
  for (const std::size_t at : scan.httpAddresses) {
    // The scheme ends where it ended in its line: a line's end is no part of one.
    const std::size_t length = schemeLength(playlist.substr(at));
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
