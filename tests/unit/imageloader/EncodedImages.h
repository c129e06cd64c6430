#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small encoded images for the image loader's tests, made in-process.
namespace testimages {

/// A 4x2 image: left half opaque red, right half opaque blue, encoded as "png" or "jpeg".
std::vector<std::uint8_t> redBlue(const std::string& type);

/// A two-frame 4x2 GIF: the first frame red and blue like `redBlue`, the second all green.
std::vector<std::uint8_t> twoFrameGif();

/// The 24-byte start of a PNG whose header claims width x height pixels.
std::vector<std::uint8_t> pngHeader(std::uint32_t width, std::uint32_t height);

}  // namespace testimages
