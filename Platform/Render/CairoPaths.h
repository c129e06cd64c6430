#pragma once

#include <cairo.h>

#include "Platform/UI/Geometry.h"

namespace platform::render {

/// Adds `rect` with its corners rounded by `radius` to the current path of `cr`, as a new closed
/// sub-path. The radius is held between 0 and half the shorter side; at 0 (or NaN) the sub-path is
/// the plain rectangle. Draws nothing itself. For the renderer and code that draws beside it;
/// include only where Cairo is used.
void roundedRectPath(cairo_t* cr, const ui::Rect& rect, double radius);

}  // namespace platform::render
