#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::database {

/// The frame kinds of the websocket protocol (RFC 6455) and how a client writes one frame.
enum class WebSocketOpcode : std::uint8_t {
  continuation = 0x0,
  text = 0x1,
  binary = 0x2,
  close = 0x8,
  ping = 0x9,
  pong = 0xA,
};

/// Close codes this client sends.
enum class WebSocketCloseCode : std::uint16_t {
  normal = 1000,
  protocolError = 1002,
  invalidText = 1007,
  tooBig = 1009,
};

/// One final, unfragmented frame from a client: `payload` masked with `mask`, as the protocol
/// requires of every frame a client sends.
std::string encodeClientFrame(WebSocketOpcode opcode, std::string_view payload, std::array<std::uint8_t, 4> mask);

/// The payload of a close frame: the code, then the reason.
std::string closePayload(WebSocketCloseCode code, std::string_view reason = {});

}  // namespace platform::database
