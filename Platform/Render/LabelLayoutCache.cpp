#include "Platform/Render/LabelLayoutCache.h"

#include <pango/pango.h>

#include "Platform/UI/FontManager.h"

namespace platform::render {

namespace {

constexpr std::size_t kMaxLayouts = 128;
constexpr std::size_t kMaxKeyBytes = std::size_t(256) << 10;

}  // namespace

LabelLayoutCache::~LabelLayoutCache() { clear(); }

PangoLayout* LabelLayoutCache::layout(std::string key, const std::function<PangoLayout*()>& make) {
  // A layout holds the fonts it was shaped with: none outlives a change of the set of fonts.
  const std::uint64_t generation = ui::FontManager::shared().generation();
  if (generation != generation_) {
    clear();
    generation_ = generation;
  }
  if (auto it = layouts_.find(key); it != layouts_.end()) return it->second;
  if (layouts_.size() >= kMaxLayouts || keyBytes_ + key.size() > kMaxKeyBytes) clear();
  PangoLayout* made = make();
  keyBytes_ += key.size();
  layouts_.emplace(std::move(key), made);
  return made;
}

void LabelLayoutCache::clear() {
  for (auto& [key, layout] : layouts_) g_object_unref(layout);
  layouts_.clear();
  keyBytes_ = 0;
}

}  // namespace platform::render
