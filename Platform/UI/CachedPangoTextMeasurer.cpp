#include "Platform/UI/CachedPangoTextMeasurer.h"

#include "Platform/UI/FontManager.h"
#include "Platform/UI/PangoText.h"
#include "Platform/UI/TextCacheKey.h"

namespace platform::ui {

namespace {

constexpr std::size_t kMaxEntries = 1024;
constexpr std::size_t kMaxKeyBytes = std::size_t(4) << 20;

}  // namespace

Size CachedPangoTextMeasurer::measure(std::string_view text, const Font& font, double width) const {
  refresh();
  std::string key = TextCacheKey().add(font).add(width).add(text).take();
  if (auto it = sizes_.find(key); it != sizes_.end()) return it->second;
  if (sizes_.size() >= kMaxEntries || sizeKeyBytes_ + key.size() > kMaxKeyBytes) {
    sizes_.clear();
    sizeKeyBytes_ = 0;
  }
  const Size size = pango_.measure(text, font, width);
  sizeKeyBytes_ += key.size();
  sizes_.emplace(std::move(key), size);
  return size;
}

double CachedPangoTextMeasurer::lineHeight(const Font& font) const { return metrics(font).lineHeight; }

double CachedPangoTextMeasurer::ascent(const Font& font) const { return metrics(font).ascent; }

const CachedPangoTextMeasurer& CachedPangoTextMeasurer::shared() {
  static const CachedPangoTextMeasurer* measurer = new CachedPangoTextMeasurer();
  return *measurer;
}

void CachedPangoTextMeasurer::refresh() const {
  const std::uint64_t generation = FontManager::shared().generation();
  if (generation == generation_) return;
  generation_ = generation;
  sizes_.clear();
  sizeKeyBytes_ = 0;
  metrics_.clear();
}

const CachedPangoTextMeasurer::Metrics& CachedPangoTextMeasurer::metrics(const Font& font) const {
  refresh();
  std::string key = TextCacheKey().add(font).take();
  if (auto it = metrics_.find(key); it != metrics_.end()) return it->second;
  if (metrics_.size() >= kMaxEntries) metrics_.clear();
  PangoFontDescription* description = newFontDescription(font);
  PangoFontMetrics* fontMetrics = pango_context_get_metrics(textContext(), description, nullptr);
  const double ascent = double(pango_font_metrics_get_ascent(fontMetrics)) / PANGO_SCALE;
  pango_font_metrics_unref(fontMetrics);
  pango_font_description_free(description);
  return metrics_.emplace(std::move(key), Metrics{pango_.lineHeight(font), ascent}).first->second;
}

}  // namespace platform::ui
