#include "Platform/Media/PlaylistAddresses.h"

namespace platform::media {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lowered(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Whether `address` starts with a scheme other than http and https. GStreamer takes any text
// that starts with a scheme and ":" as an absolute address (no "//" needed) and makes a source
// for that scheme; anything else it joins to the playlist's own address.
bool namesAnotherScheme(std::string_view address) {
  if (address.empty() || !isLetter(address[0])) return false;
  std::size_t end = 1;
  while (end < address.size() && (isLetter(address[end]) || isDigit(address[end]) || address[end] == '+' ||
                                  address[end] == '-' || address[end] == '.'))
    ++end;
  if (end == address.size() || address[end] != ':') return false;
  std::string scheme;
  for (char c : address.substr(0, end)) scheme += lowered(c);
  return scheme != "http" && scheme != "https";
}

// `value` follows "URI=". The demuxer reads it without its quotes, and a rendition's from its
// first quote on; that quote lies before the value's first comma, where an unquoted value ends.
bool uriAttributeNamesAnotherScheme(std::string_view value) {
  if (namesAnotherScheme(value)) return true;
  const std::size_t quote = value.find('"');
  return quote != std::string_view::npos && quote < value.find(',') && namesAnotherScheme(value.substr(quote + 1));
}

bool lineNamesAnotherScheme(std::string_view line) {
  if (line.empty()) return false;
  if (line[0] != '#') return namesAnotherScheme(line);
  constexpr std::string_view kUri = "URI=";
  for (std::size_t at = line.find(kUri); at != std::string_view::npos; at = line.find(kUri, at + 1)) {
    if (uriAttributeNamesAnotherScheme(line.substr(at + kUri.size()))) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> playlistAddressFault(std::string_view playlist) {
  constexpr std::string_view kHeader = "#EXTM3U";
  if (playlist.substr(0, kHeader.size()) == kHeader) playlist.remove_prefix(kHeader.size());
  while (true) {
    const std::size_t end = playlist.find('\n');
    std::string_view line = playlist.substr(0, end);
    line = line.substr(0, line.find('\r'));
    if (lineNamesAnotherScheme(line)) return "not http or https";
    if (end == std::string_view::npos) return std::nullopt;
    playlist.remove_prefix(end + 1);
  }
}

}  // namespace platform::media
