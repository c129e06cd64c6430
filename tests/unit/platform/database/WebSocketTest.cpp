/*
 * Tests for the client's WebSocket code: the frame reader, the client frame encoder and close
 * payload, and the opening handshake. Server frames are built by hand with serverFrame, text and
 * more, then fed to a WebSocketFrameReader through readAll, and the events it emits are compared
 * with the expected list. Each reader keeps state across read calls, such as an unfinished frame,
 * a fragmented message and a failure, so the same bytes are also fed one byte per call. The
 * handshake tests build a request from a URL and nonce, then judge candidate response heads
 * against it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Database/WebSocketFrame.h"
#include "Platform/Database/WebSocketFrameReader.h"
#include "Platform/Database/WebSocketHandshake.h"

namespace otvtest {
namespace {

using platform::database::closePayload;
using platform::database::encodeClientFrame;
using platform::database::WebSocketCloseCode;
using platform::database::WebSocketFrameReader;
using platform::database::WebSocketHandshake;
using platform::database::WebSocketOpcode;
using Event = WebSocketFrameReader::Event;
using Kind = Event::Kind;

// A frame as a server sends it (never masked): `first` is the byte with FIN, RSV and opcode.
std::string serverFrame(std::uint8_t first, const std::string& payload) {
  // The length goes in the second byte, whose top (mask) bit stays clear. Below 126 the length is
  // that byte itself; 126 means a 16-bit big-endian length follows, and 127 means a 64-bit one
  // follows. For example, 300 bytes gives 126, 0x01, 0x2C.
  std::string frame(1, static_cast<char>(first));
  const std::uint64_t length = payload.size();
  if (length < 126) {
    frame += static_cast<char>(length);
  } else if (length <= 0xFFFF) {
    frame += static_cast<char>(126);
    frame += static_cast<char>(length >> 8);
    frame += static_cast<char>(length & 0xFF);
  } else {
    frame += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((length >> shift) & 0xFF);
  }
  return frame + payload;
}
// 0x81 is FIN plus the text opcode, and 0x01 is a text frame with more to come. `more` uses the
// continuation opcode 0, with 0x80 for the last fragment.
std::string text(const std::string& payload, bool final = true) { return serverFrame(final ? 0x81 : 0x01, payload); }
std::string more(const std::string& payload, bool final) { return serverFrame(final ? 0x80 : 0x00, payload); }

// A fresh reader is used for each call, so events from separate calls never mix. When byteByByte
// is set, every byte is a separate read into the same event vector, which exercises the reader's
// state between calls.
std::vector<Event> readAll(const std::string& bytes, std::size_t limit = 100, bool byteByByte = false) {
  WebSocketFrameReader reader(limit);
  std::vector<Event> events;
  if (byteByByte) {
    for (const char byte : bytes) reader.read(std::string_view(&byte, 1), events);
  } else {
    reader.read(bytes, events);
  }
  return events;
}

TEST(WebSocketFrameReader, ReadsMessagesWholeFragmentedAndByteByByte) {
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<Event> events;
  };
  const std::string medium(300, 'm');
  const std::string large(70000, 'l');
  const std::vector<Case> cases = {
      {"text", text("hello"), {{Kind::text, "hello", 0}}},
      {"empty text", text(""), {{Kind::text, "", 0}}},
      {"16-bit length", text(medium), {{Kind::text, medium, 0}}},
      {"64-bit length", text(large), {{Kind::text, large, 0}}},
      {"fragments with a ping between them",
       text("he", false) + serverFrame(0x89, "p") + more("ll", false) + more("o", true),
       {{Kind::ping, "p", 0}, {Kind::text, "hello", 0}}},
      {"binary and pong", serverFrame(0x82, "\x01\x02") + serverFrame(0x8A, ""),
       {{Kind::binary, "\x01\x02", 0}, {Kind::pong, "", 0}}},
      {"close with code and reason, then nothing more", serverFrame(0x88, "\x03\xE8" "bye") + text("late"),
       {{Kind::close, "bye", 1000}}},
      {"close without code", serverFrame(0x88, ""), {{Kind::close, "", 1005}}},
  };
  for (const auto& c : cases) {
    // A limit of 100000 lets the 70000-byte payload through, so these cases test framing and not
    // the size limit.
    EXPECT_EQ(readAll(c.bytes, 100000), c.events) << c.name;
    EXPECT_EQ(readAll(c.bytes, 100000, true), c.events) << c.name << ", byte by byte";
  }
}

// The limit holds per message, however it is cut: a frame that would pass it fails the reading
// from its header alone, before any of its payload is held.
TEST(WebSocketFrameReader, AMessagePastTheLimitFailsAtTheHeaderThatPassesIt) {
  // Code 1009 is the close code for a message too big, and the reason names the limit of 100.
  const Event tooBig{Kind::failure, "message longer than 100 bytes", 1009};
  // Exactly 100 bytes passes, whether in one frame or as 60 plus 40 across fragments.
  EXPECT_EQ(readAll(text(std::string(100, 'a'))), (std::vector<Event>{{Kind::text, std::string(100, 'a'), 0}}));
  EXPECT_EQ(readAll(text(std::string(60, 'a'), false) + more(std::string(40, 'b'), true)),
            (std::vector<Event>{{Kind::text, std::string(60, 'a') + std::string(40, 'b'), 0}}));

  // One byte over the limit fails with a single event, and no text event is emitted.
  EXPECT_EQ(readAll(text(std::string(101, 'a'))), std::vector<Event>{tooBig});
  // Only the header of a frame announcing 100 MiB.
  const std::string announced = serverFrame(0x81, std::string()).substr(0, 1) + '\x7F' + std::string("\x00\x00\x00\x00\x06\x40\x00\x00", 8);
  EXPECT_EQ(readAll(announced), std::vector<Event>{tooBig});
  // Fragments that never end fail once they pass the limit.
  WebSocketFrameReader reader(100);
  std::vector<Event> events;
  reader.read(text(std::string(30, 'a'), false), events);
  int fragments = 1;
  // Each fragment adds 30 bytes, so after three the total is 90. The fourth would make it 120 >
  // 100, so its header fails the reading. The 1000 cap keeps a reader that never fails from
  // looping forever.
  while (!reader.isDone() && fragments < 1000) {
    reader.read(more(std::string(30, 'a'), false), events);
    ++fragments;
  }
  EXPECT_EQ(fragments, 4);
  EXPECT_EQ(events, std::vector<Event>{tooBig});
}

TEST(WebSocketFrameReader, BreachesOfTheProtocolFailTheReading) {
  struct Case {
    std::string name;
    std::string bytes;
    std::uint16_t code;
  };
  // Breaches of framing give 1002, and text that is not valid UTF-8 gives 1007.
  const std::vector<Case> cases = {
      {"masked frame", std::string("\x81\x81\x01\x02\x03\x04\x61", 7), 1002},
      {"reserved bit", serverFrame(0xC1, "a"), 1002},
      {"unknown opcode", serverFrame(0x83, "a"), 1002},
      {"continuation without a message", more("a", true), 1002},
      {"new message inside a fragmented one", text("a", false) + text("b"), 1002},
      {"fragmented ping", serverFrame(0x09, "a"), 1002},
      {"long ping", serverFrame(0x89, std::string(126, 'p')), 1002},
      {"close with one byte", serverFrame(0x88, "\x03"), 1002},
      {"length with its top bit set", std::string("\x81\x7F\x80\x00\x00\x00\x00\x00\x00\x01", 10), 1002},
      {"text that is not UTF-8", text("a\xFF"), 1007},
      {"text ending inside a character", text("a\xC3", false) + more("", true), 1007},
  };
  for (const auto& c : cases) {
    // A valid text frame follows each bad input, so exactly one event also shows that nothing is
    // read after a failure.
    const auto events = readAll(c.bytes + text("after"));
    ASSERT_EQ(events.size(), 1u) << c.name;
    EXPECT_EQ(events[0].kind, Kind::failure) << c.name;
    EXPECT_EQ(events[0].code, c.code) << c.name;
  }
}

// Each byte of a text message is checked as it arrives, so the last frame of a long message never
// checks the whole of it in one turn; a character cut between frames or reads is still whole.
TEST(WebSocketFrameReader, TextIsCheckedForUtf8AsItArrives) {
  // A two-byte character is split across the first two frames and a four-byte one across the last
  // two. Whole and byte-by-byte reading must both rebuild it.
  const std::string cut = text("caf\xC3", false) + more("\xA9 \xF0\x9F", false) + more("\x8E\xAC", true);
  for (const bool byteByByte : {false, true}) {
    const auto events = readAll(cut, 100, byteByByte);
    ASSERT_EQ(events.size(), 1u) << byteByByte;
    EXPECT_EQ(events[0], (Event{Kind::text, "caf\xC3\xA9 \xF0\x9F\x8E\xAC", 0})) << byteByByte;
  }
  WebSocketFrameReader reader(100);
  std::vector<Event> events;
  // The bad byte sits in a non-final frame, so the failure must be reported without waiting for
  // the message to end.
  reader.read(text("ok \xFF", false), events);
  ASSERT_EQ(events.size(), 1u) << "failed before the message's last frame";
  EXPECT_EQ(events[0].kind, Kind::failure);
  EXPECT_EQ(events[0].code, 1007);
}

TEST(WebSocketFrame, ClientFramesAreFinalAndMasked) {
  // The sizes sit on each side of the header-length edges: 125/126 for the 16-bit form and
  // 65535/65536 for the 64-bit form.
  for (const std::size_t size : {0u, 5u, 125u, 126u, 65535u, 65536u}) {
    const std::string payload(size, 'q');
    const std::string frame = encodeClientFrame(WebSocketOpcode::text, payload, {1, 2, 3, 4});
    const std::size_t header = size < 126 ? 2 : size <= 65535 ? 4 : 10;
    ASSERT_EQ(frame.size(), header + 4 + size) << size;
    EXPECT_EQ(static_cast<std::uint8_t>(frame[0]), 0x81) << size;
    EXPECT_EQ(static_cast<std::uint8_t>(frame[1]) & 0x80, 0x80) << "masked, " << size;
    std::string unmasked;
    // Unmasking uses the key {1, 2, 3, 4}, so payload byte i is XORed with 1 + i % 4.
    for (std::size_t i = 0; i < size; ++i) unmasked += static_cast<char>(frame[header + 4 + i] ^ (1 + i % 4));
    EXPECT_EQ(unmasked, payload) << size;
  }
  // The first two bytes are the code 1009 (0x03F1) in big-endian order, followed by the reason as
  // it is.
  EXPECT_EQ(closePayload(WebSocketCloseCode::tooBig, "big"), std::string("\x03\xF1" "big"));
}

TEST(WebSocketHandshake, AsksForTheUpgradeAtTheUrlsHostAndTarget) {
  // The authority keeps an explicit port, and the request target keeps the path and query as
  // given.
  const auto handshake = WebSocketHandshake::forUrl("wss://s-2.db.test:81/.ws?v=5&ns=test", "the sample nonce");
  ASSERT_TRUE(handshake);
  EXPECT_TRUE(handshake->isSecure());
  EXPECT_EQ(handshake->authority(), "s-2.db.test:81");
  EXPECT_EQ(handshake->request(),
            "GET /.ws?v=5&ns=test HTTP/1.1\r\nHost: s-2.db.test:81\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nUser-Agent: OrvaneTVSDK\r\n\r\n");
  const auto plain = WebSocketHandshake::forUrl("ws://127.0.0.1", "0123456789abcdef");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->isSecure());
  // A ws URL with no port falls back to port 80, and the Host header then carries no port.
  EXPECT_EQ(plain->defaultPort(), 80);
  EXPECT_NE(plain->request().find("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"), std::string::npos);
  // These are refused: a scheme other than ws or wss, an empty host, user info, a space in the
  // host, and no scheme at all.
  for (const char* bad : {"http://db.test/.ws", "ws:///.ws", "ws://user@db.test/", "wss://bad host/", "db.test"}) {
    EXPECT_FALSE(WebSocketHandshake::forUrl(bad, "0123456789abcdef")) << bad;
  }
}

TEST(WebSocketHandshake, OpensOnlyOnAnUpgradeWithTheRightAcceptKey) {
  const auto handshake = WebSocketHandshake::forUrl("ws://db.test/.ws", "the sample nonce");
  ASSERT_TRUE(handshake);
  const std::string good = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
  struct Case {
    std::string name;
    std::string head;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"the upgrade", good, true},
      {"names in other case, lists of tokens",
       "HTTP/1.1 101 OK\r\nupgrade: WebSocket\r\nconnection: keep-alive, upgrade\r\n"
       "sec-websocket-accept:  s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
       true},
      {"another status", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false},
      {"no upgrade header", "HTTP/1.1 101 OK\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
       false},
      {"wrong accept key",
       "HTTP/1.1 101 OK\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: AAAA\r\n\r\n", false},
      {"an extension that was not offered",
       good.substr(0, good.size() - 2) + "Sec-WebSocket-Extensions: permessage-deflate\r\n\r\n", false},
      {"not HTTP", "garbage\r\n\r\n", false},
  };
  for (const auto& c : cases) {
    // problemWithResponse returns nothing when the head accepts the upgrade, and a description of
    // the problem otherwise.
    EXPECT_EQ(!handshake->problemWithResponse(c.head).has_value(), c.opens) << c.name;
  }
  // The status line the server chose is quoted escaped, and cut whole characters at a time.
  EXPECT_EQ(handshake->problemWithResponse("HTTP/1.1 200 \033[2J" + std::string(1006, 'x') + "é\r\n\r\n"),
            R"(the server answered "HTTP/1.1 200 \u{1B}[2J)" + std::string(1006, 'x') + "\"…[1025 bytes]");
}

}  // namespace
}  // namespace otvtest
