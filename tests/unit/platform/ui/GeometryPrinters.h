#pragma once

#include <ostream>

#include "Platform/UI/Geometry.h"

// Readable geometry in test failure messages.
namespace platform::ui {

inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.minX() << ", " << r.minY() << ", " << r.width() << ", " << r.height() << ")";
}

}  // namespace platform::ui
