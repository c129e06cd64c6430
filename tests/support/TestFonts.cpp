#include "support/TestFonts.h"

#include <fstream>
#include <iterator>

namespace otvtest {

namespace {

std::uint32_t read32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}
std::uint16_t read16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// The name record's string as it is stored: one byte per character (Mac) or UTF-16BE (Windows).
std::string encode(const std::string& text, bool wide) {
  if (!wide) return text;
  std::string out;
  for (char c : text) {
    out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> liberationMonoBytes() {
  std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::vector<std::uint8_t>> renamedFont(std::vector<std::uint8_t> font, const std::string& postScriptName,
                                                     const std::string& family) {
  if (font.size() < 12) return std::nullopt;
  const std::uint16_t tables = read16(font, 4);
  std::size_t nameTable = 0;
  for (std::size_t i = 0; i < tables && 12 + 16 * (i + 1) <= font.size(); ++i) {
    const std::size_t record = 12 + 16 * i;
    if (std::string(font.begin() + long(record), font.begin() + long(record) + 4) == "name") {
      nameTable = read32(font, record + 8);
    }
  }
  if (nameTable == 0) return std::nullopt;
  const std::uint16_t count = read16(font, nameTable + 2);
  const std::size_t storage = nameTable + read16(font, nameTable + 4);
  bool renamed = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = nameTable + 6 + 12 * i;
    const bool wide = read16(font, record) != 1;  // platform 1 (Mac) stores single bytes
    const std::uint16_t nameId = read16(font, record + 6);
    const std::size_t length = read16(font, record + 8);
    const std::size_t offset = storage + read16(font, record + 10);
    const std::string* replacement = nameId == 6 ? &postScriptName : (nameId == 1 || nameId == 16) ? &family : nullptr;
    if (replacement == nullptr) continue;
    const std::string encoded = encode(*replacement, wide);
    if (encoded.size() != length || offset + length > font.size()) continue;
    std::copy(encoded.begin(), encoded.end(), font.begin() + long(offset));
    renamed = renamed || nameId == 6;
  }
  if (!renamed) return std::nullopt;
  return font;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace otvtest
