#pragma once

#include <cairo.h>

#include "Platform/UI/Color.h"
#include "Platform/UI/Geometry.h"

namespace platform::ui {

/// Makes `color` the source of `cr`: a solid colour as is (Cairo clamps out-of-range
/// components), a pattern colour as its image repeated from `areaTopLeft` (user space of `cr`),
/// one image point per user-space unit. For the renderer; include only where Cairo is used.
void setSourceColor(cairo_t* cr, const Color& color, Point areaTopLeft);

}  // namespace platform::ui
