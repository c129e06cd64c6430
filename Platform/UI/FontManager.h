#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UI/Font.h"

namespace platform::ui {

/// How a face is asked for by family and style (what Pango's font descriptions speak).
struct FontFace {
  std::string family;
  int weight = 400;     ///< OpenType weight, 100 (thin) ... 900 (black)
  int slant = 0;        ///< 0 upright, 1 italic, 2 oblique
  int stretch = 100;    ///< width in percent of normal: 50 ... 200
  friend bool operator==(const FontFace&, const FontFace&) = default;
};

/// Outcome of a registration: the face's PostScript name, or why the bytes were refused.
struct FontRegistration {
  std::optional<std::string> postScriptName;
  std::string error;
  bool ok() const { return postScriptName.has_value(); }
};

/// The process's fonts, on Fontconfig and FreeType: the system's faces plus the faces registered
/// here at run time. One per process, main thread only; registrations last until the process ends.
class FontManager {
 public:
  static FontManager& shared();

  /// Registers the first face of a font file's bytes for the process. Refused (with an error
  /// text, nothing registered) when the bytes are not a font FreeType can read, the face has no
  /// PostScript name, or a face of that PostScript name was already registered here.
  FontRegistration registerFont(std::span<const std::uint8_t> bytes);

  /// The font of that exact PostScript name (case-sensitive) among the registered and system
  /// faces; "Arial" is always present (drawn with Fontconfig's substitute for it).
  std::optional<Font> font(std::string_view postScriptName, double pointSize);

  /// How to ask for the face of `postScriptName`; none when no face has that name ("Arial" always
  /// has one).
  std::optional<FontFace> face(std::string_view postScriptName);

  /// Whether a face of that PostScript name was registered here.
  bool isRegistered(std::string_view postScriptName) const;

  /// Changes whenever the set of faces changes, so caches built on it (Pango's font map) know to
  /// reload.
  std::uint64_t generation() const { return generation_; }

  FontManager(const FontManager&) = delete;
  FontManager& operator=(const FontManager&) = delete;

 private:
  FontManager() = default;
  void loadFaces();

  std::set<std::string, std::less<>> registered_;
  std::vector<int> fontFiles_;  // in-memory files backing the registered faces, open for the process's life
  std::map<std::string, FontFace, std::less<>> faces_;
  bool facesLoaded_ = false;
  std::uint64_t generation_ = 0;
};

}  // namespace platform::ui
