#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "Platform/Foundation/RawValue.h"

namespace platform::net {

/// The container format and pixel size of an encoded image, read from its first bytes only,
/// so that an image can be refused before it is decoded (or even fully downloaded).
struct ImageHeader {
  enum class Format { png, jpeg, gif };
  enum class Status {
    complete,     ///< `format`, `width` and `height` are known
    needMore,     ///< the bytes so far are a valid start; more are needed
    unsupported,  ///< not a PNG, JPEG or GIF, or a malformed header
  };

  Status status = Status::needMore;
  Format format = Format::png;
  std::int64_t width = 0;
  std::int64_t height = 0;

  /// Reads the header from the start of an encoded image. For a GIF the size is the logical
  /// screen's; for a JPEG it is that of the first frame header, found by walking the marker
  /// segments.
  static ImageHeader read(std::span<const std::uint8_t> bytes);

  /// Raw values: the gdk-pixbuf loader type names of the formats.
  friend constexpr std::array<foundation::EnumCase<Format>, 3> enumCases(Format) {
    return {{{Format::png, "png", "png"}, {Format::jpeg, "jpeg", "jpeg"}, {Format::gif, "gif", "gif"}}};
  }
};

}  // namespace platform::net
