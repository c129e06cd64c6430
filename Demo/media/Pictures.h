#pragma once

#include <string>

namespace demo {

/// Draws the demo's overlay pictures as PNG files into `folder` (which must exist): the sponsor
/// logos of the image overlay before and after the broadcaster's change ("image-a", "image-b"),
/// the lower-third banner ("banner"), the channel's watermark ("watermark"), the channel's
/// cover ("cover") and the two clubs of the poll ("home", "away"). False, with a line on stderr,
/// when a file cannot be written.
bool writePictures(const std::string& folder);

}  // namespace demo
