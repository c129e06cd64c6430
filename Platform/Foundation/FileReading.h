#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform::foundation {

/// Reads a whole regular file into memory. On failure gives nothing and, when `error` is given,
/// a description naming the path and the reason ("No such file or directory", "Is a directory").
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace platform::foundation
