#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Platform/UI/Geometry.h"
#include "Platform/UI/View.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_region cairo_region_t;

namespace platform::render {

/// Where each view of one frame can still show: the device pixels its drawing (its subtree's)
/// may reach, less those that opaque drawing above it covers whole and those outside the target's
/// clip. A screen of overlays piles hundreds of pictures on one another; only the part of each
/// that is not under an opaque one above is drawn, which leaves every pixel as drawing all of
/// them gives.
///
/// Made afresh for each frame from the presentation values, so there is nothing to keep up to
/// date between frames. Opaque is: a solid background colour or a pattern of an opaque image, or
/// content the renderer reports opaque (an opaque image, a video frame), drawn at full opacity
/// (no translucent ancestor); a rounded shape covers only its corners' inner rectangles; an
/// ancestor's clip limits what its descendants cover to the clip's inner rectangle. Borders and
/// shadows cover nothing. Only for a target whose transform neither rotates nor skews.
class CoverPlan {
 public:
  /// What a view's content (beyond its background, border and shadow) does, in the view's bounds
  /// coordinates: the area its drawing may reach (none: no content drawn) and the area that it
  /// paints opaque (none: nothing). `shown` is the bounds origin with the size on screen now.
  struct Content {
    std::optional<ui::Rect> reach;
    std::optional<ui::Rect> opaque;
  };
  using ContentOf = std::function<Content(const ui::View& view, const ui::Rect& shown)>;

  /// Whole device pixels from (x0, y0) to (x1, y1), the second corner outside.
  struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };

  /// How much of a view can show.
  struct Sight {
    /// False: covered or clipped whole, nothing of it is drawn.
    bool shows = true;
    /// Part of what it would draw is covered.
    bool partly = false;
    /// Where its drawing can show: the box round what it draws, or when partly covered round
    /// the pixels left uncovered (a box, not the exact set: Cairo rasterizes edges exactly alike
    /// only under a clip of one box). None: anywhere.
    std::optional<PixelBox> within;
  };

  /// The plan for drawing `root` into `cr` as it is set now; none when the target's transform
  /// rotates or skews, or is not finite (then everything is drawn).
  static std::unique_ptr<CoverPlan> make(cairo_t* cr, const ui::View& root, const ContentOf& contentOf);
  ~CoverPlan();

  /// How much of `view` can show; anywhere for a view the plan does not know.
  Sight sight(const ui::View& view) const;

 private:
  struct Entry;
  class Builder;
  CoverPlan() = default;
  void visit(std::size_t index, cairo_region_t* covered);

  std::vector<Entry> entries_;
  std::unordered_map<const ui::View*, std::size_t> index_;
};

}  // namespace platform::render
