#pragma once

#include <memory>
#include <vector>

#include "Platform/UI/Geometry.h"
#include "Platform/UI/View.h"

namespace otv {
class OTVOverlayView;
}

namespace demo {

/// Every view of type `T` in the tree under `root` (root included), back to front.
template <class T>
std::vector<std::shared_ptr<T>> findViews(const std::shared_ptr<platform::ui::View>& root) {
  std::vector<std::shared_ptr<T>> found;
  if (auto view = std::dynamic_pointer_cast<T>(root)) found.push_back(view);
  for (const auto& subview : root->subviews()) {
    auto below = findViews<T>(subview);
    found.insert(found.end(), below.begin(), below.end());
  }
  return found;
}

/// What a watcher keeps for `view` among its `entries` (each holds the view it is about as a weak
/// pointer `view`): the entry there is, or a new one made from the view. Entries of views that are
/// gone are dropped first; the reference holds until the next call.
template <class Entry, class V>
Entry& entryFor(std::vector<Entry>& entries, const std::shared_ptr<V>& view) {
  std::erase_if(entries, [](const Entry& entry) { return entry.view.expired(); });
  for (auto& entry : entries) {
    if (entry.view.lock() == view) return entry;
  }
  entries.push_back(Entry{view});
  return entries.back();
}

/// Where `view` is drawn now (its presentation frame) in the coordinates of `root`, an ancestor.
platform::ui::Rect frameIn(const platform::ui::View& root, const platform::ui::View& view);

/// Whether `view` is drawn now: neither it nor an ancestor is hidden, and its alpha, times its
/// ancestors', is at least `minimumAlpha`.
bool isDrawn(const platform::ui::View& view, double minimumAlpha);

/// Whether a tap at the centre of `view` as drawn now would reach it: the view `root`'s hit test
/// finds there is `view` or one of its descendants, and not a view in front of it (the player's
/// controls take every tap while they show).
bool tapAtCentreReaches(platform::ui::View& root, const platform::ui::View& view);

/// Whether `overlay` has what it draws: an image overlay (a banner too) draws nothing until its
/// picture has downloaded; every other overlay always has.
bool pictureIsIn(const otv::OTVOverlayView& overlay);

}  // namespace demo
