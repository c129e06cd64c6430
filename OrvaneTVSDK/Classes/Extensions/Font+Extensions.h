#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/ResourceBundle.h"
#include "Platform/UI/Font.h"

namespace otv {

/// The font names registered by loadFont so far, for the whole process, each once.
std::vector<std::string>& loadedFonts();

/// Registers the TrueType file "<fontName>.ttf" of `bundle` for the process, once: true when the
/// font is registered now or was before (then the bundle is not looked at). No such file gives
/// false silently; a file that cannot be read, or that the font manager refuses, gives false and a
/// console line. A failure is not remembered.
bool loadFont(const std::string& fontName, const platform::foundation::ResourceBundle& bundle);

/// The font of a family at `size`: the family with every blank removed, followed by "-Regular",
/// loaded from the library's own resources and looked up by that name, which gives none when the
/// file's face has another name. No family, a family that is not letters, digits, "-" and "_"
/// once its blanks are gone, or a font that cannot be loaded gives "Arial".
std::optional<platform::ui::Font> getFont(const std::optional<std::string>& name, double size);

}  // namespace otv
