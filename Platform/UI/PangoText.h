#pragma once

#include <pango/pangocairo.h>

#include <optional>
#include <string_view>

#include "Platform/UI/Font.h"
#include "Platform/UI/Geometry.h"

namespace platform::ui {

/// The one Pango context that text is measured and drawn with (main thread): its own font map
/// that sees every registered font, hinting and metric rounding off, sizes in pixels. Draw a
/// layout from `newTextLayout` with `pango_cairo_show_layout` as it is; do not update it from a
/// cairo_t, so drawing matches measuring at every scale.
PangoContext* textContext();

/// A description of `font` for the context (free with pango_font_description_free). An unknown
/// name asks for that name as a family, which Fontconfig substitutes.
PangoFontDescription* newFontDescription(const Font& font);

/// A layout of the plain `text` in `font` that wraps by words, then characters, at `wrapWidth`
/// points, or never when there is none (unref with g_object_unref). Text that is not valid UTF-8
/// has each bad byte replaced by U+FFFD.
PangoLayout* newTextLayout(std::string_view text, const Font& font, std::optional<double> wrapWidth);

/// The distance between two lines of `font`: its ascent plus descent.
double textLineHeight(const Font& font);

/// The longest line's width (unrounded) and the number of lines times textLineHeight(font).
Size measuredSize(PangoLayout* layout, const Font& font);

}  // namespace platform::ui
