#pragma once

#include <optional>
#include <string_view>

#include "Platform/Foundation/ResourceBundle.h"
#include "Platform/UI/Image.h"

namespace platform::ui {

/// The image "<name>.png" of `bundle` (the library's own resources unless told otherwise), or
/// none when the bundle has no such file or it is no PNG. An image whose name ends in
/// "_template" carries the template rendering mode (see ImageRenderingMode).
std::optional<Image> imageNamed(std::string_view name,
                                const foundation::ResourceBundle& bundle = foundation::ResourceBundle::library());

}  // namespace platform::ui
