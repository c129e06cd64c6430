#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

typedef struct _PangoLayout PangoLayout;

namespace platform::render {

/// Pango layouts of label texts, kept across frames: a scene redrawn every frame lays out the same
/// texts again and again, and laying a text out is most of what drawing it costs. A layout is kept
/// under a key made of everything it was made from. All are dropped when the set of fonts
/// changes, and wholesale once 128 are kept or their keys hold 256 KiB. Main thread only.
class LabelLayoutCache {
 public:
  LabelLayoutCache() = default;
  LabelLayoutCache(const LabelLayoutCache&) = delete;
  LabelLayoutCache& operator=(const LabelLayoutCache&) = delete;
  ~LabelLayoutCache();

  /// The layout kept under `key`; when there is none, the one `make` gives (handing over its
  /// reference), kept from now on. Valid until the next call.
  PangoLayout* layout(std::string key, const std::function<PangoLayout*()>& make);

 private:
  void clear();

  std::uint64_t generation_ = 0;
  std::size_t keyBytes_ = 0;
  std::unordered_map<std::string, PangoLayout*> layouts_;
};

}  // namespace platform::render
