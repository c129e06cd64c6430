#pragma once

#include <optional>
#include <string>

#include "Platform/UI/Image.h"
#include "Platform/UI/View.h"

typedef struct _cairo cairo_t;

namespace platform::render {

/// Draws a view tree with Cairo, as it is on screen now: every view's presentation values
/// (frame, alpha, scale about the centre), then its look, content and subviews.
///
/// Per view, bottom to top: the shadow (the view's rounded rectangle offset by `shadowOffset`,
/// in `shadowColor` at `shadowOpacity`, without blur; only for views with a background), the
/// background (solid or pattern, a pattern repeated from the view's origin) within the corner
/// radius, the content (label text, image view image, activity indicator, video frame), the
/// subviews back to front (clipped to the rounded bounds when `clipsToBounds`), and the border
/// inside the bounds (none without a border colour). Alpha (clamped to 0...1) applies to the
/// view and its subtree as one layer. The content follows the presentation frame too: a picture
/// or video frame is fitted to the size on screen now, and a label's text (laid out for its
/// bounds) moves with the frame, keeping its alignment, so nothing jumps to where an animation
/// ends while the background is still on its way.
/// Hidden views, views at alpha 0 or scale 0, and views whose frame, alpha or scale is not a
/// finite number draw nothing, nor do their subviews.
///
/// Only what can show is drawn: each frame is planned first (CoverPlan), and a view whose drawing
/// lies wholly under opaque drawing above it, or outside the target's clip, is left out with its
/// subviews; one partly covered is clipped to the box round what shows of it. The pixels are those
/// of drawing every view whole.
///
/// Drawing allocates nothing by the size of a view: the only intermediate image, for a view with
/// alpha between 0 and 1, is bounded by the visible part of the target.
class Renderer {
 public:
  /// Draws `root` at its presentation frame: `cr`'s user space stands for the root's superview's.
  static void draw(cairo_t* cr, const ui::View& root);

  /// A transparent ARGB32 image of `pixelWidth` x `pixelHeight` with `root` drawn at `scale`
  /// pixels per point. None when a side is not positive or larger than 16384, or the scale is
  /// not a positive finite number.
  static std::optional<ui::Image> render(const ui::View& root, int pixelWidth, int pixelHeight, double scale = 1.0);

  /// Writes `image` as a PNG file; false (with a console line) when that fails.
  static bool writePng(const ui::Image& image, const std::string& path);
};

}  // namespace platform::render
