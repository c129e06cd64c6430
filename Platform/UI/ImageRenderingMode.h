#pragma once

#include "Platform/UI/Image.h"

namespace platform::ui {

/// How an image view draws an image: as it is, or as a template (only its alpha counts,
/// painted in the view's tint colour).
enum class ImageRenderingMode { automatic, alwaysOriginal, alwaysTemplate };

/// The rendering mode an image carries (automatic unless one was given).
ImageRenderingMode renderingMode(const Image& image);

/// A copy of `image` carrying `mode` (the same image when it already carries it).
Image imageWithRenderingMode(const Image& image, ImageRenderingMode mode);

}  // namespace platform::ui
