#pragma once

#include <string>

namespace platform::ui {

/// A font: a face named by its PostScript name at a size in points (one point is one pixel when
/// drawn at scale 1). Get fonts that exist from FontManager; any name can be held here.
class Font {
 public:
  Font(std::string postScriptName, double pointSize) : name_(std::move(postScriptName)), size_(pointSize) {}

  /// The face every label uses unless told otherwise ("LiberationSans"), at `pointSize`.
  static Font systemFont(double pointSize) { return Font(kSystemFontName, pointSize); }
  /// The bold face of the system font ("LiberationSans-Bold"), at `pointSize`.
  static Font boldSystemFont(double pointSize) { return Font(kBoldSystemFontName, pointSize); }
  /// The label default: the system font at 17 points.
  static Font defaultLabelFont() { return systemFont(17); }

  const std::string& postScriptName() const { return name_; }
  double pointSize() const { return size_; }
  Font withSize(double pointSize) const { return Font(name_, pointSize); }

  friend bool operator==(const Font&, const Font&) = default;

  static constexpr const char* kSystemFontName = "LiberationSans";
  static constexpr const char* kBoldSystemFontName = "LiberationSans-Bold";

 private:
  std::string name_;
  double size_;
};

}  // namespace platform::ui
