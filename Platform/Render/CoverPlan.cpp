#include "Platform/Render/CoverPlan.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Platform/UI/Image.h"

namespace platform::render {

namespace {

// Device boxes are held within this many pixels of the origin, far inside pixman's range.
constexpr double kFarthest = double(1 << 29);

// A box in device space (x0, y0, x1, y1); empty unless x0 < x1 and y0 < y1.
struct DeviceBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool isEmpty() const { return !(x0 < x1 && y0 < y1); }
  DeviceBox meet(const DeviceBox& other) const {
    return DeviceBox{std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1)};
  }
  DeviceBox join(const DeviceBox& other) const {
    if (isEmpty()) return other;
    if (other.isEmpty()) return *this;
    return DeviceBox{std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1), std::max(y1, other.y1)};
  }
};

// A transform that only scales and moves: device = (xx * x + x0, yy * y + y0).
struct Affine {
  double xx = 1, yy = 1, x0 = 0, y0 = 0;

  // `rect` in device space; the whole `within` when a corner is not a finite number.
  DeviceBox map(const ui::Rect& rect, const DeviceBox& within) const {
    const double ax = xx * rect.minX() + x0, bx = xx * rect.maxX() + x0;
    const double ay = yy * rect.minY() + y0, by = yy * rect.maxY() + y0;
    if (!std::isfinite(ax) || !std::isfinite(bx) || !std::isfinite(ay) || !std::isfinite(by)) return within;
    return DeviceBox{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
  }
};

// The whole pixels that `box` touches: anti-aliasing shades no pixel that a shape does not touch.
cairo_rectangle_int_t outerPixels(const DeviceBox& box) {
  const int x0 = int(std::floor(std::clamp(box.x0, -kFarthest, kFarthest)));
  const int y0 = int(std::floor(std::clamp(box.y0, -kFarthest, kFarthest)));
  const int x1 = int(std::ceil(std::clamp(box.x1, -kFarthest, kFarthest)));
  const int y1 = int(std::ceil(std::clamp(box.y1, -kFarthest, kFarthest)));
  return cairo_rectangle_int_t{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The whole pixels that lie inside `box`; none when no pixel does.
std::optional<cairo_rectangle_int_t> innerPixels(const DeviceBox& box) {
  if (box.isEmpty() || !std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) ||
      !std::isfinite(box.y1)) {
    return std::nullopt;
  }
  const int x0 = int(std::ceil(std::clamp(box.x0, -kFarthest, kFarthest)));
  const int y0 = int(std::ceil(std::clamp(box.y0, -kFarthest, kFarthest)));
  const int x1 = int(std::floor(std::clamp(box.x1, -kFarthest, kFarthest)));
  const int y1 = int(std::floor(std::clamp(box.y1, -kFarthest, kFarthest)));
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return cairo_rectangle_int_t{x0, y0, x1 - x0, y1 - y0};
}

bool paintsOpaque(const ui::Color& color) {
  if (auto rgba = color.components()) return rgba->alpha >= 1;
  const auto& pattern = color.patternImage();
  return pattern && pattern->isOpaque();
}

// What the building pass hands down to a view's subviews.
struct Reach {
  Affine content;     // the view's bounds coordinates to device space
  DeviceBox drawn;    // where drawing can appear: the target's clip and every ancestor's clip
  DeviceBox covers;   // where opaque drawing stays opaque: the inner boxes of those clips
  bool opaque = true; // no ancestor is translucent
};

}  // namespace

struct CoverPlan::Entry {
  const ui::View* view = nullptr;
  std::size_t end = 0;  // one past the last entry of its subtree
  cairo_rectangle_int_t reach{};
  std::vector<cairo_rectangle_int_t> covers;
  Sight sight;
};

// The building pass: one entry per view the renderer draws, in drawing order, for `view` and its
// subtree; the device box its subtree may reach. Mirrors the renderer's reasons for drawing
// nothing, so that a view it skips covers nothing here.
class CoverPlan::Builder {
 public:
  Builder(std::vector<CoverPlan::Entry>& entries, std::unordered_map<const ui::View*, std::size_t>& index,
          const CoverPlan::ContentOf& contentOf)
      : entries_(entries), index_(index), contentOf_(contentOf) {}

  DeviceBox add(const ui::View& view, const Reach& from) {
    if (view.isHidden()) return {};
    const ui::Presentation presentation = view.presentation();
    const ui::Rect frame = presentation.frame;
    if (!frame.isFinite() || !std::isfinite(presentation.alpha) || !std::isfinite(presentation.scaleX) ||
        !std::isfinite(presentation.scaleY)) {
      return {};
    }
    const double alpha = std::clamp(presentation.alpha, 0.0, 1.0);
    const double determinant = from.content.xx * from.content.yy * presentation.scaleX * presentation.scaleY;
    if (alpha <= 0 || !std::isnormal(determinant)) return {};
    const double width = std::abs(frame.width()), height = std::abs(frame.height());

    const Affine& up = from.content;
    Affine local{up.xx * presentation.scaleX, up.yy * presentation.scaleY, 0, 0};
    local.x0 = up.xx * (frame.midX() - presentation.scaleX * width / 2) + up.x0;
    local.y0 = up.yy * (frame.midY() - presentation.scaleY * height / 2) + up.y0;
    const ui::Point boundsOrigin = view.bounds().origin;

    const std::size_t at = entries_.size();
    entries_.push_back(CoverPlan::Entry{});
    entries_[at].view = &view;
    index_[&view] = at;

    const ui::Rect shape(0, 0, width, height);
    const double radius = std::clamp(view.cornerRadius(), 0.0, std::min(width, height) / 2);
    const auto& background = view.backgroundColor();
    DeviceBox reach;
    if (background && view.shadowOpacity() > 0) {
      const ui::Size offset = view.shadowOffset();
      reach = reach.join(local.map(ui::Rect(offset.width, offset.height, width, height), from.drawn));
    }
    if (background || (view.borderWidth() > 0 && view.borderColor())) reach = reach.join(local.map(shape, from.drawn));

    Reach inside = from;
    inside.content = Affine{local.xx, local.yy, local.x0 - local.xx * boundsOrigin.x, local.y0 - local.yy * boundsOrigin.y};
    inside.opaque = from.opaque && alpha >= 1;
    if (view.clipsToBounds()) {
      inside.drawn = inside.drawn.meet(local.map(shape, from.drawn));
      // A rounded rectangle holds the rectangle inset by (1 - 1/sqrt 2) of its radius.
      const double inset = radius * (1 - M_SQRT1_2);
      inside.covers =
          inside.covers.meet(local.map(ui::Rect(inset, inset, width - 2 * inset, height - 2 * inset), DeviceBox{}));
    }
    const ui::Rect shown(boundsOrigin.x, boundsOrigin.y, width, height);
    const CoverPlan::Content content = contentOf_(view, shown);
    if (content.reach) reach = reach.join(inside.content.map(*content.reach, inside.drawn).meet(inside.drawn));
    for (const auto& subview : view.subviews()) reach = reach.join(add(*subview, inside));
    reach = reach.meet(from.drawn);

    auto& entry = entries_[at];
    entry.end = entries_.size();
    entry.reach = outerPixels(reach.isEmpty() ? DeviceBox{} : reach);
    if (reach.isEmpty()) entry.reach.width = entry.reach.height = 0;
    if (from.opaque && alpha >= 1) {
      auto cover = [&](const DeviceBox& box, const DeviceBox& within) {
        if (auto pixels = innerPixels(box.meet(within))) entry.covers.push_back(*pixels);
      };
      if (background && paintsOpaque(*background)) {
        cover(local.map(ui::Rect(radius, 0, width - 2 * radius, height), DeviceBox{}), from.covers);
        if (radius > 0) cover(local.map(ui::Rect(0, radius, width, height - 2 * radius), DeviceBox{}), from.covers);
      }
      if (content.opaque) cover(inside.content.map(*content.opaque, DeviceBox{}), inside.covers);
    }
    return reach;
  }

 private:
  std::vector<CoverPlan::Entry>& entries_;
  std::unordered_map<const ui::View*, std::size_t>& index_;
  const CoverPlan::ContentOf& contentOf_;
};

std::unique_ptr<CoverPlan> CoverPlan::make(cairo_t* cr, const ui::View& root, const ContentOf& contentOf) {
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  if (matrix.xy != 0 || matrix.yx != 0 || !std::isfinite(matrix.xx) || !std::isfinite(matrix.yy) ||
      !std::isfinite(matrix.x0) || !std::isfinite(matrix.y0)) {
    return nullptr;
  }
  DeviceBox clip;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_clip_extents(cr, &clip.x0, &clip.y0, &clip.x1, &clip.y1);
  cairo_restore(cr);
  clip = clip.meet(DeviceBox{-kFarthest, -kFarthest, kFarthest, kFarthest});

  std::unique_ptr<CoverPlan> plan(new CoverPlan());
  Reach top{Affine{matrix.xx, matrix.yy, matrix.x0, matrix.y0}, clip, clip, true};
  Builder(plan->entries_, plan->index_, contentOf).add(root, top);
  if (!plan->entries_.empty()) {
    cairo_region_t* covered = cairo_region_create();
    plan->visit(0, covered);
    cairo_region_destroy(covered);
  }
  return plan;
}

// Front to back: a view's subtree sees what everything drawn after it covers; its own cover
// counts for what is drawn before it (its ancestors, earlier siblings and their subtrees).
void CoverPlan::visit(std::size_t index, cairo_region_t* covered) {
  Entry& entry = entries_[index];
  const cairo_rectangle_int_t reach = entry.reach;
  const auto hideSubtree = [&] {
    for (std::size_t i = index; i < entry.end; ++i) entries_[i].sight.shows = false;
  };
  if (reach.width <= 0 || reach.height <= 0) return hideSubtree();
  switch (cairo_region_contains_rectangle(covered, &reach)) {
    case CAIRO_REGION_OVERLAP_IN:
      return hideSubtree();
    case CAIRO_REGION_OVERLAP_OUT:
      entry.sight.within = PixelBox{reach.x, reach.y, reach.x + reach.width, reach.y + reach.height};
      break;
    case CAIRO_REGION_OVERLAP_PART: {
      cairo_region_t* uncovered = cairo_region_create_rectangle(&reach);
      cairo_region_subtract(uncovered, covered);
      cairo_rectangle_int_t box;
      cairo_region_get_extents(uncovered, &box);
      cairo_region_destroy(uncovered);
      entry.sight.partly = true;
      entry.sight.within = PixelBox{box.x, box.y, box.x + box.width, box.y + box.height};
      break;
    }
  }
  std::vector<std::size_t> children;
  for (std::size_t child = index + 1; child < entry.end; child = entries_[child].end) children.push_back(child);
  for (auto child = children.rbegin(); child != children.rend(); ++child) visit(*child, covered);
  for (const auto& cover : entries_[index].covers) cairo_region_union_rectangle(covered, &cover);
}

CoverPlan::~CoverPlan() = default;

CoverPlan::Sight CoverPlan::sight(const ui::View& view) const {
  const auto it = index_.find(&view);
  return it != index_.end() ? entries_[it->second].sight : Sight{};
}

}  // namespace platform::render
