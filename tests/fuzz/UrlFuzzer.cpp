// URL parsing and percent-encoding: what parses is given back exactly, and encoded text is
// always a single, reversible path segment or query value.
#include <string>

#include "FuzzSupport.h"
#include "Platform/Foundation/PercentEncoding.h"
#include "Platform/Foundation/Url.h"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes percent-encoding, requiring upper-case "%XX" and nothing from `forbidden` left bare.
std::string decodeStrict(const std::string& encoded, std::string_view forbidden) {
  std::string decoded;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      otvfuzz::require(forbidden.find(encoded[i]) == std::string_view::npos);
      decoded += encoded[i];
      continue;
    }
    otvfuzz::require(i + 2 < encoded.size());
    const int high = hexValue(encoded[i + 1]), low = hexValue(encoded[i + 2]);
    otvfuzz::require(high >= 0 && low >= 0);
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::foundation;
  const std::string_view text = otvfuzz::text(data, size);
  if (auto url = Url::parse(text)) {
    otvfuzz::require(url->toString() == text);
    otvfuzz::require(Url::parse(url->toString()) == url);
  }
  const std::string segment = percentEncodePathSegment(text);
  otvfuzz::require(decodeStrict(segment, "/?#&=+; ") == text);
  const std::string value = percentEncodeQueryValue(text);
  otvfuzz::require(decodeStrict(value, "&=+;# ") == text);
  auto withBoth = Url::parse("https://host.test/" + segment + "?k=" + value);
  otvfuzz::require(withBoth && withBoth->path() == "/" + segment && withBoth->query() == "k=" + value);
  return 0;
}
