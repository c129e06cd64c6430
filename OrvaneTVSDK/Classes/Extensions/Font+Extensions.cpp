#include "Extensions/Font+Extensions.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <span>

#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Runtime/Log.h"
#include "Platform/UI/FontManager.h"

namespace otv {

namespace {

// Family texts come from overlay records: only names that cannot reach outside the resource
// folder become file names.
bool isSafeFontName(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    const auto character = platform::foundation::utf8::decode(name, at);
    if (!character) return false;
    const gunichar c = character->codePoint;
    if (!(g_unichar_isalpha(c) || g_unichar_isdigit(c) || c == '-' || c == '_')) return false;
    at += character->length;
  }
  return true;
}

}  // namespace

std::vector<std::string>& loadedFonts() {
  static std::vector<std::string> fonts;
  return fonts;
}

bool loadFont(const std::string& fontName, const platform::foundation::ResourceBundle& bundle) {
  auto& loaded = loadedFonts();
  if (std::find(loaded.begin(), loaded.end(), fontName) != loaded.end()) return true;
  const auto path = bundle.pathForResource(fontName, "ttf");
  if (!path) return false;
  std::string error;
  const auto data = platform::foundation::readWholeFile(*path, &error);
  if (!data) {
    platform::runtime::Log::line("Unable to load data of the font: " + fontName + ", error: " + error);
    return false;
  }
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(data->data()), data->size());
  if (!platform::ui::FontManager::shared().registerFont(bytes).ok()) {
    platform::runtime::Log::line("Can't load data of the font: " + fontName);
    return false;
  }
  loaded.push_back(fontName);
  return true;
}

std::optional<platform::ui::Font> getFont(const std::optional<std::string>& name, double size) {
  if (name) {
    std::string fontName = *name;
    std::erase(fontName, ' ');
    fontName += "-Regular";
    if (isSafeFontName(fontName) && loadFont(fontName, platform::foundation::ResourceBundle::library())) {
      return platform::ui::FontManager::shared().font(fontName, size);
    }
  }
  return platform::ui::Font("Arial", size);
}

}  // namespace otv
