#pragma once

#include <string>
#include <vector>

#include "Palette.h"
#include "Text.h"

typedef struct _cairo_surface cairo_surface_t;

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

/// The clubs of the poll: "home" is its left side, "away" its right.
enum class Club { home, away };

/// A box in a picture's pixels.
struct PictureBox {
  double x;
  double y;
  double width;
  double height;
};

/// A club's picture, in pixels. The poll stretches it over its option's picture frame, which on a
/// 16:9 player with the demo's poll (Demo/backend/demo_channel.py) is 1.82 to 1.83 times as wide
/// as high: drawn in that shape, the crest keeps its own until a vote widens one side and narrows
/// the other. The poll marks the middle of a picture (the chosen side's check badge, centred and
/// raised, covers at most the middle 28 % of its width and from 8 % to 59 % of its height) and
/// the sides' inner edges (the "OR" disc), so the crest stands on the outer side.
inline constexpr int kClubPictureWidth = 400;
inline constexpr int kClubPictureHeight = 219;

/// Where a club's crest (its shield) and the crest's initials stand in its picture.
PictureBox crest(Club club);
PictureBox crestLettering(Club club);

/// A new ARGB32 surface with the club's picture as `writePictures` writes it; the caller destroys it.
cairo_surface_t* drawClub(Club club);

}  // namespace demo
