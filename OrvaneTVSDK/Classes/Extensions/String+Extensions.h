#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UI/Font.h"
#include "Platform/UI/Geometry.h"

namespace otv {

/// Completes a relative image address with the configured asset host: none stays none; text that
/// begins with the characters "http" (exactly, lower case) is returned as is; anything else gets the asset host
/// put directly in front (no separator added or removed). Reads the host only in that last case.
std::optional<std::string> fixUrlAddress(const std::optional<std::string>& address);

/// The room `text` takes in `font` wrapping at `width`, with unbounded height, unrounded (through
/// the shared text measurer).
platform::ui::Size sizeWithConstrainedWidth(std::string_view text, double width, const platform::ui::Font& font);

// Character operations. Offsets count characters as a reader sees them (grapheme clusters), not
// bytes. An offset outside the text is clamped to it, and a reversed range is put in order.

/// The byte position of the character `from` characters after the start of `text`.
std::size_t index(std::string_view text, std::int64_t from);
/// The characters from offset `from` to the end.
std::string substring(std::string_view text, std::int64_t from);
/// The first `to` characters.
std::string substringTo(std::string_view text, std::int64_t to);
/// The characters from offset `lower` up to, and not including, offset `upper`.
std::string substringWith(std::string_view text, std::int64_t lower, std::int64_t upper);

// Slash-separated path operations.

/// The last component: "/tmp/scratch.tiff" gives "scratch.tiff", "/tmp/" gives "tmp", "/" gives "/".
std::string lastPathComponent(std::string_view path);
/// The last component's extension without the dot ("tiff"); "" when there is none or the only dot
/// starts the component (".profile").
std::string pathExtension(std::string_view path);
/// The path without its last component: "/tmp/scratch.tiff" gives "/tmp", "/tmp" gives "/",
/// "scratch" gives "".
std::string stringByDeletingLastPathComponent(std::string_view path);
/// The path without the last component's extension: "/tmp/scratch.tiff" gives "/tmp/scratch".
std::string stringByDeletingPathExtension(std::string_view path);
/// The components, "/" standing for a leading and for a trailing slash: "/tmp/a/" gives
/// {"/", "tmp", "a", "/"}.
std::vector<std::string> pathComponents(std::string_view path);
/// `path` appended as a new last component, with one slash between.
std::string stringByAppendingPathComponent(std::string_view text, std::string_view path);
/// `ext` appended to the last component after a dot; none when there is no component to extend
/// (empty text or only slashes) or `ext` holds a slash.
std::optional<std::string> stringByAppendingPathExtension(std::string_view text, std::string_view ext);

}  // namespace otv
