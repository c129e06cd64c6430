#include "Platform/Database/WebSocketFrameReader.h"

#include <algorithm>
#include <utility>

#include "Platform/Foundation/Utf8.h"

namespace platform::database {

namespace {

bool isControl(std::uint8_t opcode) { return (opcode & 0x8) != 0; }

// Messages longer than this are given their room at once (growing a string copies all it holds).
constexpr std::size_t kGrownBytes = 65536;

// Where the character cut by the end of `text` begins, if one is: `text.size()` otherwise.
std::size_t completeCharactersEnd(std::string_view text) {
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    const auto byte = static_cast<std::uint8_t>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    if (byte >= 0xF5) return text.size();  // begins no character: refused at once
    const std::size_t length = byte < 0x80 ? 1 : (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3 : 4;
    return length > back ? text.size() - back : text.size();
  }
  return text.size();
}

bool isKnown(std::uint8_t opcode) {
  switch (static_cast<WebSocketOpcode>(opcode)) {
    case WebSocketOpcode::continuation:
    case WebSocketOpcode::text:
    case WebSocketOpcode::binary:
    case WebSocketOpcode::close:
    case WebSocketOpcode::ping:
    case WebSocketOpcode::pong:
      return true;
  }
  return false;
}

}  // namespace

void WebSocketFrameReader::read(std::string_view bytes, std::vector<Event>& events) {
  while (!done_ && !bytes.empty()) {
    if (!inPayload_) {
      header_ += bytes.front();
      bytes.remove_prefix(1);
      if (!parseHeader(events)) continue;
      if (remaining_ == 0) frameComplete(events);
      continue;
    }
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size()));
    (isControl(opcode_) ? control_ : message_).append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    remaining_ -= take;
    if (!isControl(opcode_) && messageIsText_ && !checkText(events)) return;
    if (remaining_ == 0) frameComplete(events);
  }
}

bool WebSocketFrameReader::parseHeader(std::vector<Event>& events) {
  if (header_.size() < 2) return false;
  const auto first = static_cast<std::uint8_t>(header_[0]);
  const auto second = static_cast<std::uint8_t>(header_[1]);
  const std::uint8_t shortLength = second & 0x7F;
  const std::size_t needed = 2 + (shortLength == 126 ? 2 : shortLength == 127 ? 8 : 0);
  if (header_.size() < needed) return false;

  std::uint64_t length = shortLength;
  if (needed > 2) {
    length = 0;
    for (std::size_t i = 2; i < needed; ++i) length = (length << 8) | static_cast<std::uint8_t>(header_[i]);
  }
  header_.clear();
  final_ = (first & 0x80) != 0;
  opcode_ = first & 0x0F;

  const auto refuse = [&](WebSocketCloseCode code, std::string why) {
    fail(events, code, std::move(why));
    return false;
  };
  if ((first & 0x70) != 0) return refuse(WebSocketCloseCode::protocolError, "reserved bits set");
  if ((second & 0x80) != 0) return refuse(WebSocketCloseCode::protocolError, "masked frame from the server");
  if (!isKnown(opcode_)) return refuse(WebSocketCloseCode::protocolError, "unknown opcode");
  if ((length >> 63) != 0) return refuse(WebSocketCloseCode::protocolError, "invalid length");
  if (isControl(opcode_)) {
    if (!final_ || length > 125) return refuse(WebSocketCloseCode::protocolError, "invalid control frame");
    control_.clear();
  } else {
    const bool continuation = opcode_ == static_cast<std::uint8_t>(WebSocketOpcode::continuation);
    if (continuation != messageOpen_) return refuse(WebSocketCloseCode::protocolError, "unexpected continuation");
    if (length > maxMessageBytes_ - message_.size()) {
      return refuse(WebSocketCloseCode::tooBig, "message longer than " + std::to_string(maxMessageBytes_) + " bytes");
    }
    if (!continuation) {
      messageOpen_ = true;
      messageIsText_ = opcode_ == static_cast<std::uint8_t>(WebSocketOpcode::text);
    }
    const std::size_t needed = message_.size() + static_cast<std::size_t>(length);
    if (needed > kGrownBytes && needed > message_.capacity()) message_.reserve(final_ ? needed : maxMessageBytes_);
  }
  remaining_ = length;
  inPayload_ = true;
  return true;
}

void WebSocketFrameReader::frameComplete(std::vector<Event>& events) {
  inPayload_ = false;
  switch (static_cast<WebSocketOpcode>(opcode_)) {
    case WebSocketOpcode::ping:
      events.push_back({Event::Kind::ping, std::exchange(control_, std::string()), 0});
      return;
    case WebSocketOpcode::pong:
      events.push_back({Event::Kind::pong, std::exchange(control_, std::string()), 0});
      return;
    case WebSocketOpcode::close: {
      if (control_.size() == 1) {
        fail(events, WebSocketCloseCode::protocolError, "invalid close frame");
        return;
      }
      std::uint16_t code = 1005;
      std::string reason;
      if (control_.size() >= 2) {
        code = static_cast<std::uint16_t>((static_cast<std::uint8_t>(control_[0]) << 8) |
                                          static_cast<std::uint8_t>(control_[1]));
        reason = control_.substr(2);
      }
      done_ = true;
      events.push_back({Event::Kind::close, std::move(reason), code});
      return;
    }
    default:
      break;
  }
  if (!final_) return;
  messageOpen_ = false;
  // A character still cut at the end is not UTF-8.
  if (messageIsText_ && checked_ < message_.size() && !foundation::utf8::isValid(std::string_view(message_).substr(checked_))) {
    fail(events, WebSocketCloseCode::invalidText, "text message that is not UTF-8");
    return;
  }
  checked_ = 0;
  events.push_back({messageIsText_ ? Event::Kind::text : Event::Kind::binary, std::exchange(message_, std::string()), 0});
}

bool WebSocketFrameReader::checkText(std::vector<Event>& events) {
  const std::string_view unchecked = std::string_view(message_).substr(checked_);
  const std::size_t end = completeCharactersEnd(unchecked);
  if (!foundation::utf8::isValid(unchecked.substr(0, end))) {
    fail(events, WebSocketCloseCode::invalidText, "text message that is not UTF-8");
    return false;
  }
  checked_ += end;
  return true;
}

void WebSocketFrameReader::fail(std::vector<Event>& events, WebSocketCloseCode code, std::string why) {
  done_ = true;
  // Given back at once: a refused message may have held its whole room.
  message_ = std::string();
  checked_ = 0;
  control_.clear();
  events.push_back({Event::Kind::failure, std::move(why), static_cast<std::uint16_t>(code)});
}

}  // namespace platform::database
