#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::database {

/// A location in the database: its keys from the root down. The root is the empty path.
using Path = std::vector<std::string>;

/// The keys of a slash-separated path; empty segments (leading, trailing, doubled "/") are dropped.
Path parsePath(std::string_view text);
/// How many keys `parsePath` finds in `text`, counted without making them.
std::size_t keyCount(std::string_view text);
/// The wire form: "/" for the root, else "/" before every key.
std::string pathText(const Path& path);
/// Whether `ancestor` is `path` itself or lies above it.
bool isAncestorOrSelf(const Path& ancestor, const Path& path);
/// The longest key the service stores, in bytes.
inline constexpr std::size_t kMaxKeyBytes = 768;
/// Whether a key can be stored: valid UTF-8 of 1 to `kMaxKeyBytes` bytes without ".", "#", "$",
/// "[", "]", "/" or control characters.
bool isValidKey(std::string_view key);
/// Whether every key can be stored (`isValidKey`). The connection-state location ".info/..." is
/// allowed as the first key only.
bool isValidPath(const Path& path);
/// Whether the path lies under ".info", the client's own state kept locally.
bool isInfoPath(const Path& path);

}  // namespace platform::database
