#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "Platform/UI/PangoTextMeasurer.h"

namespace platform::ui {

/// Pango's measurements (PangoTextMeasurer), remembered: a scene redrawn every frame asks the same
/// questions again and again, and font metrics in particular cost a shaping run each. Answers are
/// forgotten whenever the set of fonts changes, and wholesale once the tables hold 1024 entries
/// or their texts 4 MiB. Main thread only.
class CachedPangoTextMeasurer final : public TextMeasurer {
 public:
  Size measure(std::string_view text, const Font& font, double width) const override;
  double lineHeight(const Font& font) const override;
  /// The distance from the top of a line of `font` to its baseline.
  double ascent(const Font& font) const;

  /// The one the renderer draws with.
  static const CachedPangoTextMeasurer& shared();

 private:
  struct Metrics {
    double lineHeight;
    double ascent;
  };

  void refresh() const;
  const Metrics& metrics(const Font& font) const;

  PangoTextMeasurer pango_;
  mutable std::uint64_t generation_ = 0;
  mutable std::size_t sizeKeyBytes_ = 0;
  mutable std::unordered_map<std::string, Size> sizes_;
  mutable std::unordered_map<std::string, Metrics> metrics_;
};

}  // namespace platform::ui
