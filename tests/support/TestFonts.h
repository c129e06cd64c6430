#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace otvtest {

/// The bytes of a real font file from the system's font packages ("LiberationMono-Regular.ttf",
/// family "Liberation Mono"), for tests that need a font that is not yet registered.
std::vector<std::uint8_t> liberationMonoBytes();

/// A copy of `font` whose PostScript name and family are renamed in its name table. A new name
/// must have exactly as many characters as the old one ("LiberationMono": 14, "Liberation Mono":
/// 15); none when the font holds no such name.
std::optional<std::vector<std::uint8_t>> renamedFont(std::vector<std::uint8_t> font, const std::string& postScriptName,
                                                     const std::string& family);

/// Writes `bytes` to `path`; false on failure.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace otvtest
