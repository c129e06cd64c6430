// Bytes a websocket server sends, as the database client's frame reader meets them. The first
// byte chooses how the rest is cut into reads; the reader must hold no message past its limit,
// deliver none past it, and read nothing after a close or a failure.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Platform/Database/WebSocketFrameReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::size_t kLimit = 256;
  const std::size_t cut = 1 + data[0] % 64;
  const std::string_view input = otvfuzz::text(data + 1, size - 1);
  platform::database::WebSocketFrameReader reader(kLimit);
  std::vector<platform::database::WebSocketFrameReader::Event> events;
  for (std::size_t at = 0; at < input.size(); at += cut) {
    const bool doneBefore = reader.isDone();
    const std::size_t eventsBefore = events.size();
    reader.read(input.substr(at, cut), events);
    otvfuzz::require(!doneBefore || events.size() == eventsBefore);
  }
  using Kind = platform::database::WebSocketFrameReader::Event::Kind;
  for (const auto& event : events) {
    if (event.kind == Kind::text || event.kind == Kind::binary) otvfuzz::require(event.data.size() <= kLimit);
    if (event.kind == Kind::ping || event.kind == Kind::pong) otvfuzz::require(event.data.size() <= 125);
  }
  return 0;
}
