#pragma once

namespace platform::ui {

/// What a label does with text that does not fit: wrap (by words or characters) or, on the last
/// line that fits, clip or cut with an ellipsis at the head, the middle or the tail.
enum class LineBreakMode { byWordWrapping, byCharWrapping, byClipping, byTruncatingHead, byTruncatingTail, byTruncatingMiddle };

}  // namespace platform::ui
