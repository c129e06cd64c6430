#pragma once

#include <string>

#include "Palette.h"

typedef struct _cairo cairo_t;

namespace demo {

/// One line of text for the artwork, drawn with Pango.
struct TextStyle {
  /// A font description as Pango reads it, without a size ("Roboto Condensed Bold").
  std::string font;
  palette::Rgb colour;
  double alpha = 1.0;
  enum class Align { left, centre, right } align = Align::left;
};

/// The pixel size (of the font's em, in `cr`'s user space) at which `drawText` draws `text` in a
/// box of `width` x `height`.
double fittedTextSize(cairo_t* cr, const std::string& text, const TextStyle& style, double width, double height);

/// Draws `text` on one line inside the box (x, y, width, height): as tall as the box allows,
/// smaller when it would be wider than the box, centred vertically. Returns the width drawn.
double drawText(cairo_t* cr, const std::string& text, const TextStyle& style, double x, double y, double width,
                double height);

}  // namespace demo
