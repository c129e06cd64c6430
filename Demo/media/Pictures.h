#pragma once

#include <string>
#include <vector>

#include "Palette.h"
#include "Text.h"

namespace demo {

/// Draws the demo's overlay pictures as PNG files into `folder` (which must exist): the sponsor
/// logos of the image overlay before and after the broadcaster's change ("image-a", "image-b"),
/// the lower-third banner ("banner"), the channel's watermark ("watermark"), the channel's
/// cover ("cover") and the two clubs of the poll ("home", "away"). False, with a line on stderr,
/// when a file cannot be written.
bool writePictures(const std::string& folder);

/// The smallest line of text on a picture the demo shows over the video, as the picture draws it:
/// the text in its style and box (in the picture's pixels), the picture's height in pixels and
/// as the demo shows it on a 960 x 540 player, and the colour right behind the text at its palest.
struct FinePrint {
  std::string picture;
  std::string text;
  TextStyle style;
  double x;
  double y;
  double width;
  double height;
  int pictureHeight;
  double shownHeight;
  palette::Rgb backing;
};

/// The sponsors' taglines and the watermark's "SPORTS".
std::vector<FinePrint> finePrint();

}  // namespace demo
