#pragma once

namespace platform::ui {

/// How an image view fits its image into its bounds: stretched to fill them, scaled keeping its
/// aspect ratio to fit inside them (centred), or to cover them (centred, the overflow clipped).
enum class ViewContentMode { scaleToFill, scaleAspectFit, scaleAspectFill };

}  // namespace platform::ui
