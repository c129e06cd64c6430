#include "Platform/Media/PlaylistAddresses.h"

#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace otvtest {
namespace {

using platform::media::httpAddressOf;
using platform::media::kStreamSchemePrefix;
using platform::media::kMostPlaylistSegments;
using platform::media::PlaylistFault;
using platform::media::playlistFault;
using platform::media::playlistForStream;
using platform::media::streamAddress;

// Every place GStreamer's HLS demuxer reads an address from, written every way it accepts one:
// a playlist that names another scheme anywhere is refused, and only such a playlist.
TEST(PlaylistAddressesTest, APlaylistNamingAnAddressOutsideHttpIsRefusedWhereverTheDemuxerReadsIt) {
  struct Case {
    const char* what;
    std::string playlist;
    bool refused;
  };
  const std::string media = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
  const std::string master = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\n";
  const std::vector<Case> cases = {
      // What a server sends every day.
      {"relative segments", media + "#EXTINF:2,\nsegment00.ts\n#EXTINF:2,\n/vod/segment01.ts\n#EXT-X-ENDLIST\n", false},
      {"absolute http and https", media + "#EXTINF:2,\nhttp://a.example/s.ts\n#EXTINF:2,\nHTTPS://a.example/t.ts\n",
       false},
      {"relative variant with a query", master + "low/index.m3u8?token=a:b\n", false},
      {"key, map and rendition over https",
       "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"https://k.example/key\",IV=0x00000000000000000000000000000001\n"
       "#EXT-X-MAP:URI=\"init.mp4\"\n"
       "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"English: commentary\",URI=\"audio/en.m3u8\"\n",
       false},
      {"colons in names, titles and dates",
       "#EXTM3U\n#EXT-X-PROGRAM-DATE-TIME:2024-01-01T10:00:00Z\n#EXTINF:2,title: part 1\nseg.ts\n"
       "#EXT-X-MEDIA:TYPE=AUDIO,URI=en.m3u8,NAME=\"English: x\"\n",
       false},
      {"no address at all", "", false},
      {"a segment that does not start with a scheme", media + "#EXTINF:2,\n fd://0\n#EXTINF:2,\n1fd://0\n", false},
      // Segments and variants.
      {"segment in a file", media + "#EXTINF:2,\nfile:///etc/passwd\n", true},
      {"variant on the standard input", master + "fd://0\n", true},
      {"variant on a socket", master + "udp://0.0.0.0:5004\n", true},
      {"scheme without slashes", master + "fd:0\n", true},
      {"scheme in capitals", master + "FILE:///etc/passwd\n", true},
      {"scheme with digits and signs", master + "a1+b-c.d:x\n", true},
      {"line ending in a carriage return", master + "fd://0\r\n", true},
      {"address after the header on its first line", "#EXTM3Ufd://0\n", true},
      {"last line without a line feed", media + "#EXTINF:2,\nhttp://a.example/s.ts\n#EXTINF:2,\nfile:///x", true},
      // Attributes.
      {"key in a file", media + "#EXT-X-KEY:METHOD=AES-128,URI=\"file:///etc/hostname\"\n", true},
      {"key on the standard input, unquoted", media + "#EXT-X-KEY:METHOD=AES-128,URI=fd://0\n", true},
      {"key after other attributes", media + "#EXT-X-KEY:METHOD=AES-128,IV=0x01, URI=\"fd://0\"\n", true},
      {"initialisation section", media + "#EXT-X-MAP:URI=\"file:///etc/passwd\",BYTERANGE=\"16@0\"\n", true},
      {"rendition", "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"en\",URI=\"udp://:5004\"\n", true},
      {"rendition read from its first quote", "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,URI=x\"fd://0\"\n", true},
      {"I-frame variant", "#EXTM3U\n#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=1,URI=\"file:///etc/passwd\"\n", true},
      {"an unknown tag's address", "#EXTM3U\n#EXT-X-SESSION-KEY:METHOD=AES-128,URI=\"fd://0\"\n", true},
      {"a quote past the value's end is not read", "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,URI=en.m3u8,NAME=\"fd:0\"\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fault = playlistFault(c.playlist);
    if (c.refused) {
      EXPECT_EQ(fault, PlaylistFault::otherScheme);
    } else {
      EXPECT_EQ(fault, std::nullopt);
    }
    EXPECT_EQ(playlistForStream(c.playlist).has_value(), !c.refused) << "the source refuses what the check refuses";
  }
}

// The source passes a playlist on with its http and https addresses under the stream scheme, so
// the demuxer fetches them through it too, wherever it reads them; nothing else changes.
TEST(PlaylistAddressesTest, APlaylistGoesOnWithEveryAbsoluteAddressUnderTheStreamScheme) {
  struct Case {
    const char* what;
    std::string playlist;
    std::string passedOn;
  };
  const std::vector<Case> cases = {
      {"relative addresses stay", "#EXTM3U\n#EXTINF:2,\nseg.ts\n/a/b.ts\n", "#EXTM3U\n#EXTINF:2,\nseg.ts\n/a/b.ts\n"},
      {"segments and variants", "#EXTM3U\nhttp://a.example/s.ts\nHTTPS://b.example/v.m3u8?x=http://c\r\n",
       "#EXTM3U\notv+http://a.example/s.ts\notv+https://b.example/v.m3u8?x=http://c\r\n"},
      {"after the header on its first line", "#EXTM3Uhttp://a.example/s.ts", "#EXTM3Uotv+http://a.example/s.ts"},
      {"quoted and unquoted attributes",
       "#EXT-X-KEY:METHOD=AES-128,URI=\"https://k.example/key\",IV=0x01\n#EXT-X-MAP:URI=http://i.example/init.mp4\n",
       "#EXT-X-KEY:METHOD=AES-128,URI=\"otv+https://k.example/key\",IV=0x01\n"
       "#EXT-X-MAP:URI=otv+http://i.example/init.mp4\n"},
      {"a rendition read from its first quote", "#EXT-X-MEDIA:URI=x\"http://r.example/en.m3u8\"\n",
       "#EXT-X-MEDIA:URI=x\"otv+http://r.example/en.m3u8\"\n"},
      {"two attributes sharing a quote", "#X:URI=aURI=b\"http://r.example/\"\n",
       "#X:URI=aURI=b\"otv+http://r.example/\"\n"},
      {"text after a carriage return is not read", "#EXTM3U\nseg.ts\rhttp://a.example/\n",
       "#EXTM3U\nseg.ts\rhttp://a.example/\n"},
      {"an address inside a comment is no address", "# see http://a.example/\n", "# see http://a.example/\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(playlistForStream(c.playlist).value_or("refused"), c.passedOn);
  }
}

// A tag line of a few megabytes of attributes: before, each attribute's value was searched to the
// line's end (2 MiB of bare "URI=" took seconds, one quote after them minutes); the rewriting reads
// each byte a bounded number of times now, so these finish at once.
TEST(PlaylistAddressesTest, AHugeLineOfAttributesIsRewrittenInOnePass) {
  constexpr std::size_t kBytes = 2 * 1024 * 1024;
  const auto repeated = [](const std::string& unit, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes) text += unit;
    return text;
  };
  struct Case {
    const char* what;
    std::string playlist;
    std::size_t addresses;  // moved to the stream scheme
    bool refused;
  };
  const std::string bare = repeated("URI=", kBytes);
  const std::vector<Case> cases = {
      {"bare attributes", "#EXTM3U\n#X:" + bare + "\n", 0, false},
      {"bare attributes, then one quote before a long word",
       "#EXTM3U\n#X:" + bare + "\"" + std::string(kBytes / 2, 'a') + "\n", 0, false},
      {"bare attributes, then one quote before an address", "#EXTM3U\n#X:" + bare + "\"http://a.example/\n", 1, false},
      {"bare attributes, then one quote before a file", "#EXTM3U\n#X:" + bare + "\"file:///etc/passwd\n", 0, true},
      {"addresses", "#EXTM3U\n#X:" + repeated("URI=http:", kBytes) + "\n", (kBytes + 8) / 9, false},
      {"addresses in commas and quotes", "#EXTM3U\n#X:" + repeated("URI=\"https://a/\",", kBytes) + "\n",
       (kBytes + 16) / 17, false},
      {"lines of addresses", "#EXTM3U\n" + repeated("http://a.example/s.ts\n", kBytes), (kBytes + 21) / 22, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto passedOn = playlistForStream(c.playlist);
    ASSERT_EQ(passedOn.has_value(), !c.refused);
    if (passedOn) {
      EXPECT_EQ(passedOn->size(), c.playlist.size() + c.addresses * kStreamSchemePrefix.size());
    }
  }
}

// The demuxer keeps a record of every segment: a million of them, in a playlist under 16 MiB, held
// hundreds of MiB. Only lines that list an address count, wherever the playlist lists them.
TEST(PlaylistAddressesTest, APlaylistOfMoreSegmentsThanTheBoundIsRefused) {
  struct Case {
    const char* what;
    std::string entry;  // repeated kMostPlaylistSegments times
    std::string tail;
    std::optional<PlaylistFault> fault;
  };
  const std::string segment = "#EXTINF:2,\nhttp://a.example/s.ts\n";
  const std::string variant = "#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n";
  const std::vector<Case> cases = {
      {"at the bound", segment, "#EXT-X-ENDLIST\n", std::nullopt},
      {"at the bound, comments, keys and blank lines after", segment,
       "\n#c\n\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n#EXT-X-ENDLIST\n", std::nullopt},
      {"one past the bound", segment, "s.ts\n", PlaylistFault::manySegments},
      {"one past the bound, without a last line break", segment, "s.ts", PlaylistFault::manySegments},
      {"a master's variants past the bound", variant, variant, PlaylistFault::manySegments},
      {"another scheme before the bound", segment, "file:///etc/passwd\n", PlaylistFault::otherScheme},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
    // "another scheme" lists one segment fewer, so its address is the last one within the bound.
    const std::size_t entries = kMostPlaylistSegments - (c.fault == PlaylistFault::otherScheme ? 1 : 0);
    for (std::size_t i = 0; i < entries; ++i) playlist += c.entry;
    playlist += c.tail;
    EXPECT_EQ(playlistFault(playlist), c.fault);
    EXPECT_EQ(playlistForStream(playlist).has_value(), !c.fault.has_value());
  }
}

// A stop asked for while a playlist is rewritten ends the rewriting; it passes nothing on.
TEST(PlaylistAddressesTest, ARewritingStopsWhenAskedTo) {
  const std::string playlist = "#EXTM3U\n#EXTINF:2,\nhttp://a.example/s.ts\n";
  std::stop_source stopping;
  EXPECT_EQ(playlistForStream(playlist, stopping.get_token()).has_value(), true);
  stopping.request_stop();
  EXPECT_EQ(playlistForStream(playlist, stopping.get_token()), std::nullopt);
}

TEST(PlaylistAddressesTest, AStreamAddressCarriesItsHttpAddressBothWays) {
  EXPECT_EQ(streamAddress("HTTPS://a.example/x?y=Z"), "otv+https://a.example/x?y=Z");
  EXPECT_EQ(httpAddressOf("otv+https://a.example/x?y=Z"), "https://a.example/x?y=Z");
  EXPECT_EQ(httpAddressOf("OTV+http://a.example/"), "http://a.example/");
  EXPECT_EQ(httpAddressOf("https://a.example/"), std::nullopt);
  EXPECT_EQ(httpAddressOf("otv"), std::nullopt);
}

}  // namespace
}  // namespace otvtest
