#pragma once

namespace platform::ui {

/// Horizontal alignment of a label's lines within its bounds.
enum class TextAlignment { left, center, right };

}  // namespace platform::ui
