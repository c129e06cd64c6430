#include "Platform/Render/Renderer.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Render/CairoPaths.h"
#include "Platform/Render/CoverPlan.h"
#include "Platform/Render/LabelLayoutCache.h"
#include "Platform/Render/VideoLayerView.h"
#include "Platform/Web/WebView.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/CachedPangoTextMeasurer.h"
#include "Platform/UI/ColorCairo.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/PangoText.h"
#include "Platform/UI/TextCacheKey.h"

namespace platform::render {

using ui::Color;
using ui::Point;
using ui::Rect;
using ui::Size;

namespace {

constexpr int kMaxSurfaceSide = 16384;
// Device pixels kept around the visible area when shapes are cut down to it: far more than any
// anti-aliasing or stroke reaches, far less than Cairo's fixed-point range.
constexpr double kVisibleMargin = 4096;

// A user-space box: the visible part of the target, widened by the margin.
struct Box {
  double x0, y0, x1, y1;
  bool intersects(const Rect& r) const { return r.maxX() >= x0 && r.minX() <= x1 && r.maxY() >= y0 && r.minY() <= y1; }
};

Box visibleBox(cairo_t* cr) {
  Box box{};
  cairo_clip_extents(cr, &box.x0, &box.y0, &box.x1, &box.y1);
  double mx = kVisibleMargin, my = kVisibleMargin;
  cairo_device_to_user_distance(cr, &mx, &my);
  mx = std::abs(mx), my = std::abs(my);
  return Box{box.x0 - mx, box.y0 - my, box.x1 + mx, box.y1 + my};
}

// `rect` cut down to `box`, so that huge frames keep their coordinates in Cairo's range. Only
// edges far outside the visible area move.
Rect cut(const Rect& rect, const Box& box) {
  double x0 = std::max(rect.minX(), box.x0), y0 = std::max(rect.minY(), box.y0);
  double x1 = std::min(rect.maxX(), box.x1), y1 = std::min(rect.maxY(), box.y1);
  return Rect(x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0));
}

// Fills the current path with `color` (a pattern anchored at `anchor`) at `opacity`.
void fillPath(cairo_t* cr, const Color& color, Point anchor, double opacity) {
  if (auto rgba = color.components()) {
    cairo_set_source_rgba(cr, rgba->red, rgba->green, rgba->blue, rgba->alpha * opacity);
    cairo_fill(cr);
    return;
  }
  ui::setSourceColor(cr, color, anchor);
  if (opacity >= 1) {
    cairo_fill(cr);
    return;
  }
  cairo_save(cr);
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, opacity);
  cairo_restore(cr);
}

// Strokes the current path with `color` (anchored at the origin) at `opacity`.
void strokePath(cairo_t* cr, const Color& color, double opacity) {
  if (auto rgba = color.components()) {
    cairo_set_source_rgba(cr, rgba->red, rgba->green, rgba->blue, rgba->alpha * opacity);
  } else {
    ui::setSourceColor(cr, color, Point{});
  }
  cairo_stroke(cr);
}

bool isVisibleColor(const Color& color) {
  if (auto rgba = color.components()) return rgba->alpha > 0;
  return true;
}

// --- Content of the platform's own view classes, drawn in bounds coordinates. ---

const ui::CachedPangoTextMeasurer& textMetrics() { return ui::CachedPangoTextMeasurer::shared(); }

PangoEllipsizeMode ellipsizeOf(ui::LineBreakMode mode) {
  switch (mode) {
    case ui::LineBreakMode::byTruncatingHead:
      return PANGO_ELLIPSIZE_START;
    case ui::LineBreakMode::byTruncatingMiddle:
      return PANGO_ELLIPSIZE_MIDDLE;
    case ui::LineBreakMode::byTruncatingTail:
      return PANGO_ELLIPSIZE_END;
    default:
      return PANGO_ELLIPSIZE_NONE;
  }
}

// A layout of what `placed` shows, ellipsized by `mode` at `width` points.
PangoLayout* newLabelLayout(const ui::LabelTextLayout& placed, const std::string& text, ui::LineBreakMode mode,
                            double width) {
  const bool wraps = std::isfinite(placed.wrapWidth);
  PangoLayout* layout = ui::newTextLayout(text, placed.font, wraps ? std::optional(placed.wrapWidth) : std::nullopt);
  const PangoEllipsizeMode ellipsize = ellipsizeOf(mode);
  if (ellipsize != PANGO_ELLIPSIZE_NONE && width * PANGO_SCALE < double(INT_MAX)) {
    if (!wraps) pango_layout_set_width(layout, static_cast<int>(std::max(0.0, width) * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, ellipsize);
    pango_layout_set_height(layout, -static_cast<int>(std::min<int64_t>(placed.maxLines, 1 << 20)));
  }
  const bool underlined = std::any_of(placed.text.runs.begin(), placed.text.runs.end(), [](const ui::TextRun& run) {
    return run.underline == ui::UnderlineStyle::single;
  });
  if (underlined && foundation::utf8::isValid(text)) {
    PangoAttrList* attributes = pango_attr_list_new();
    std::size_t start = 0;
    for (const ui::TextRun& run : placed.text.runs) {
      if (run.underline == ui::UnderlineStyle::single) {
        PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        underline->start_index = static_cast<guint>(start);
        underline->end_index = static_cast<guint>(start + run.text.size());
        pango_attr_list_insert(attributes, underline);
      }
      start += run.text.size();
    }
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
  }
  return layout;
}

// The layout of what `placed` shows, laid out once for as long as it is drawn alike.
PangoLayout* labelLayout(const ui::LabelTextLayout& placed, ui::LineBreakMode mode, double width) {
  static LabelLayoutCache* layouts = new LabelLayoutCache();
  ui::TextCacheKey key;
  key.add(placed.font).add(placed.wrapWidth).add(std::uint64_t(mode)).add(width).add(std::uint64_t(placed.maxLines));
  std::string text;
  for (const ui::TextRun& run : placed.text.runs) {
    key.add(std::uint64_t(run.underline)).add(std::uint64_t(run.text.size()));
    text += run.text;
  }
  key.add(text);
  return layouts->layout(key.take(), [&] { return newLabelLayout(placed, text, mode, width); });
}

// A label's lines as drawn: the layout, where its lines go and how the text follows the frame.
struct LabelLines {
  PangoLayout* layout = nullptr;
  ui::LabelTextLayout placed;
  double lineHeight = 0;
  double ascent = 0;
  // While the frame animates the laid-out text moves with it, keeping its alignment across and
  // centred down.
  Point shift;
};

// The text is laid out for the label's bounds; `shown` is the size on screen now. None when the
// label shows no text.
std::optional<LabelLines> labelLines(const ui::Label& label, const Rect& shown) {
  if (const auto& whole = label.text(); !whole || whole->empty()) return std::nullopt;
  // Placed with the measurer whose measurements the glyphs drawn here have; only the text the
  // label can show is laid out.
  LabelLines lines{.layout = nullptr, .placed = label.textLayout(textMetrics()), .lineHeight = 0, .ascent = 0, .shift = Point{}};
  const ui::LabelTextLayout& placed = lines.placed;
  if (placed.text.runs.empty() || placed.maxLines <= 0 || !placed.textRect.isFinite()) return std::nullopt;
  const Rect bounds = label.bounds();
  lines.layout = labelLayout(placed, label.lineBreakMode(), bounds.width());
  lines.lineHeight = textMetrics().lineHeight(placed.font);
  lines.ascent = textMetrics().ascent(placed.font);
  double across = 0;
  if (label.textAlignment() == ui::TextAlignment::center) across = 0.5;
  if (label.textAlignment() == ui::TextAlignment::right) across = 1;
  lines.shift = Point{(shown.width() - bounds.width()) * across, (shown.height() - bounds.height()) / 2};
  return lines;
}

// Calls `use(line, origin)` for each line shown, with the point its baseline starts at (before
// the shift).
template <typename Use>
void forEachLine(const LabelLines& lines, const ui::Label& label, Use use) {
  const Rect& box = lines.placed.textRect;
  int64_t index = 0;
  for (GSList* item = pango_layout_get_lines_readonly(lines.layout); item != nullptr && index < lines.placed.maxLines;
       item = item->next, ++index) {
    auto* line = static_cast<PangoLayoutLine*>(item->data);
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    const double width = double(logical.width) / PANGO_SCALE;
    double x = box.minX();
    if (label.textAlignment() == ui::TextAlignment::center) x += (box.width() - width) / 2;
    if (label.textAlignment() == ui::TextAlignment::right) x += box.width() - width;
    use(line, Point{x - double(logical.x) / PANGO_SCALE, box.minY() + double(index) * lines.lineHeight + lines.ascent});
  }
}

std::optional<Point> textShadowOffset(const ui::Label& label) {
  if (!label.textShadowColor() || !isVisibleColor(*label.textShadowColor())) return std::nullopt;
  return Point{label.textShadowOffset().width, label.textShadowOffset().height};
}

// A margin round the glyphs' ink as Pango measures it, for the shading of their rasterized edges.
constexpr double kInkMargin = 2;

// Where a label's glyphs reach (its text's ink and its shadow's, with the margin), across no
// further than its sides.
std::optional<Rect> labelInk(const ui::Label& label, const Rect& shown) {
  const auto lines = labelLines(label, shown);
  if (!lines) return std::nullopt;
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  forEachLine(*lines, label, [&](PangoLayoutLine* line, Point origin) {
    PangoRectangle ink;
    pango_layout_line_get_extents(line, &ink, nullptr);
    x0 = std::min(x0, origin.x + double(ink.x) / PANGO_SCALE);
    y0 = std::min(y0, origin.y + double(ink.y) / PANGO_SCALE);
    x1 = std::max(x1, origin.x + double(ink.x + ink.width) / PANGO_SCALE);
    y1 = std::max(y1, origin.y + double(ink.y + ink.height) / PANGO_SCALE);
  });
  if (!(x0 <= x1 && y0 <= y1)) return std::nullopt;
  const Point shadow = textShadowOffset(label).value_or(Point{});
  x0 = std::min(x0, x0 + shadow.x) + lines->shift.x, x1 = std::max(x1, x1 + shadow.x) + lines->shift.x;
  y0 = std::min(y0, y0 + shadow.y) + lines->shift.y, y1 = std::max(y1, y1 + shadow.y) + lines->shift.y;
  x0 = std::max(x0 - kInkMargin, shown.minX()), x1 = std::min(x1 + kInkMargin, shown.maxX());
  y0 -= kInkMargin, y1 += kInkMargin;
  if (!(x0 < x1)) return std::nullopt;
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

void drawLabel(cairo_t* cr, const ui::Label& label, const Rect& shown, const Box& visible) {
  if (!visible.intersects(shown)) return;
  const auto lines = labelLines(label, shown);
  if (!lines) return;
  auto drawLines = [&](Point offset) {
    forEachLine(*lines, label, [&](PangoLayoutLine* line, Point origin) {
      cairo_move_to(cr, origin.x + offset.x, origin.y + offset.y);
      pango_cairo_show_layout_line(cr, line);
    });
  };

  cairo_save(cr);
  // Lines end at the label's sides; above and below, glyphs may reach past the bounds.
  const Rect band = cut(Rect(shown.minX(), visible.y0, shown.width(), visible.y1 - visible.y0), visible);
  cairo_rectangle(cr, band.minX(), band.minY(), band.width(), band.height());
  cairo_clip(cr);
  cairo_translate(cr, lines->shift.x, lines->shift.y);
  const Point origin = label.bounds().origin;
  if (const auto shadow = textShadowOffset(label)) {
    ui::setSourceColor(cr, *label.textShadowColor(), origin);
    drawLines(*shadow);
  }
  ui::setSourceColor(cr, label.textColor(), origin);
  drawLines(Point{});
  cairo_restore(cr);
}

// Paints `surface` (`pixelWidth` x `pixelHeight`) stretched over `target`, only inside `area`:
// in `tint` through the surface's alpha when a tint is given, else as it is.
void paintSurface(cairo_t* cr, cairo_surface_t* surface, Size pixels, const Rect& target, const Rect& area,
                  const Box& visible, const Color* tint, Point tintAnchor) {
  const double scaleX = target.width() / pixels.width, scaleY = target.height() / pixels.height;
  if (!std::isnormal(scaleX) || !std::isnormal(scaleY) || !visible.intersects(area)) return;
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, 1 / scaleX, 1 / scaleY);
  cairo_matrix_translate(&matrix, -target.minX(), -target.minY());
  cairo_pattern_set_matrix(pattern, &matrix);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_save(cr);
  const Rect shown = cut(area, visible);
  cairo_rectangle(cr, shown.minX(), shown.minY(), shown.width(), shown.height());
  if (tint != nullptr) {
    cairo_clip(cr);
    ui::setSourceColor(cr, *tint, tintAnchor);
    cairo_mask(cr, pattern);
  } else {
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
}

Rect intersection(const Rect& a, const Rect& b) {
  const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
  const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
  return Rect(x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0));
}

// `shown` is the view's bounds at the size on screen now: while the frame animates, the picture
// follows it, as the background does, instead of jumping to the size it ends at.
void drawImageView(cairo_t* cr, const ui::ImageView& view, const Rect& shown, const Box& visible) {
  const auto& image = view.image();
  if (!image || image->isEmpty()) return;
  const Rect& bounds = shown;
  const Rect target = ui::ImageView::imageRect(image->size(), bounds, view.contentMode());
  const Rect area = view.contentMode() == ui::ViewContentMode::scaleAspectFill ? intersection(target, bounds) : target;
  const Size pixels{double(image->pixelWidth()), double(image->pixelHeight())};
  paintSurface(cr, image->surface(), pixels, target, area, visible, view.drawsTemplate() ? &view.tintColor() : nullptr,
               bounds.origin);
}

void drawVideo(cairo_t* cr, const VideoLayerView& video, const Rect& shown, const Box& visible) {
  cairo_surface_t* frame = video.frameSurface();
  if (frame == nullptr) return;
  const Size pixels{double(cairo_image_surface_get_width(frame)), double(cairo_image_surface_get_height(frame))};
  const Rect target = ui::ImageView::imageRect(pixels, shown, ui::ViewContentMode::scaleAspectFit);
  paintSurface(cr, frame, pixels, target, target, visible, nullptr, Point{});
}

// The page's latest picture fills the web view's bounds.
void drawPagePicture(cairo_t* cr, const web::WebView& webView, const Box& visible) {
  const auto& picture = webView.pagePicture();
  if (!picture || picture->isEmpty()) return;
  const Size pixels{double(picture->pixelWidth()), double(picture->pixelHeight())};
  const Rect bounds = webView.bounds();
  paintSurface(cr, picture->surface(), pixels, bounds, bounds, visible, nullptr, bounds.origin);
}

// Twelve spokes round the centre; the brightest turns once a second from the start of animating.
void drawActivityIndicator(cairo_t* cr, const ui::ActivityIndicator& indicator, const Box& visible) {
  const Rect bounds = indicator.bounds();
  if (!indicator.isAnimating() || !visible.intersects(bounds)) return;
  constexpr int kSpokes = 12;
  const double radius = std::min(bounds.width(), bounds.height()) / 2;
  if (!(radius > 0)) return;
  const double elapsed = std::max(0.0, runtime::RunLoop::main().now() - indicator.animationStartTime());
  const int lead = static_cast<int>(std::fmod(std::floor(elapsed * kSpokes), kSpokes));
  cairo_save(cr);
  cairo_translate(cr, bounds.midX(), bounds.midY());
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, radius * 0.2);
  for (int i = 0; i < kSpokes; ++i) {
    const double angle = 2 * M_PI * i / kSpokes - M_PI / 2;
    const int behind = (lead - i + kSpokes) % kSpokes;
    cairo_move_to(cr, std::cos(angle) * radius * 0.5, std::sin(angle) * radius * 0.5);
    cairo_line_to(cr, std::cos(angle) * radius * 0.9, std::sin(angle) * radius * 0.9);
    strokePath(cr, indicator.color(), 1.0 - 0.7 * behind / (kSpokes - 1));
  }
  cairo_restore(cr);
}

// Draws what a view shows of its own besides its background, border and shadow. `shown`: the
// view's bounds origin with the size of its presentation frame.
using ContentDrawing = void (*)(cairo_t* cr, const ui::View& view, const Rect& shown, const Box& visible);

// How `view` draws its own content; none for a view that has none.
ContentDrawing contentDrawing(const ui::View& view) {
  if (dynamic_cast<const ui::Label*>(&view) != nullptr) {
    return [](cairo_t* cr, const ui::View& v, const Rect& shown, const Box& visible) {
      drawLabel(cr, static_cast<const ui::Label&>(v), shown, visible);
    };
  }
  if (dynamic_cast<const ui::ImageView*>(&view) != nullptr) {
    return [](cairo_t* cr, const ui::View& v, const Rect& shown, const Box& visible) {
      drawImageView(cr, static_cast<const ui::ImageView&>(v), shown, visible);
    };
  }
  if (dynamic_cast<const ui::ActivityIndicator*>(&view) != nullptr) {
    return [](cairo_t* cr, const ui::View& v, const Rect&, const Box& visible) {
      drawActivityIndicator(cr, static_cast<const ui::ActivityIndicator&>(v), visible);
    };
  }
  if (dynamic_cast<const VideoLayerView*>(&view) != nullptr) {
    return [](cairo_t* cr, const ui::View& v, const Rect& shown, const Box& visible) {
      drawVideo(cr, static_cast<const VideoLayerView&>(v), shown, visible);
    };
  }
  if (dynamic_cast<const web::WebView*>(&view) != nullptr) {
    return [](cairo_t* cr, const ui::View& v, const Rect&, const Box& visible) {
      drawPagePicture(cr, static_cast<const web::WebView&>(v), visible);
    };
  }
  return nullptr;
}

// What the content of `view` may reach and what of it is opaque, for the cover plan. Only content
// that paints every pixel of a rectangle opaque says so: an opaque untinted image, a video frame
// (it has no alpha), an opaque page picture.
CoverPlan::Content contentOf(const ui::View& view, const Rect& shown) {
  if (const auto* label = dynamic_cast<const ui::Label*>(&view)) return CoverPlan::Content{labelInk(*label, shown), {}};
  if (const auto* imageView = dynamic_cast<const ui::ImageView*>(&view)) {
    const auto& image = imageView->image();
    if (!image || image->isEmpty()) return {};
    const Rect target = ui::ImageView::imageRect(image->size(), shown, imageView->contentMode());
    const Rect area =
        imageView->contentMode() == ui::ViewContentMode::scaleAspectFill ? intersection(target, shown) : target;
    const bool drawn = std::isnormal(target.width() / image->pixelWidth()) &&
                       std::isnormal(target.height() / image->pixelHeight());
    if (!drawn) return {};
    const bool opaque = !imageView->drawsTemplate() && image->isOpaque();
    return CoverPlan::Content{area, opaque ? std::optional(area) : std::nullopt};
  }
  if (const auto* indicator = dynamic_cast<const ui::ActivityIndicator*>(&view)) {
    if (!indicator->isAnimating()) return {};
    return CoverPlan::Content{indicator->bounds(), {}};
  }
  if (const auto* video = dynamic_cast<const VideoLayerView*>(&view)) {
    cairo_surface_t* frame = video->frameSurface();
    if (frame == nullptr) return {};
    const Size pixels{double(cairo_image_surface_get_width(frame)), double(cairo_image_surface_get_height(frame))};
    const Rect target = ui::ImageView::imageRect(pixels, shown, ui::ViewContentMode::scaleAspectFit);
    if (!std::isnormal(target.width() / pixels.width) || !std::isnormal(target.height() / pixels.height)) return {};
    const bool opaque = cairo_image_surface_get_format(frame) == CAIRO_FORMAT_RGB24;
    return CoverPlan::Content{target, opaque ? std::optional(target) : std::nullopt};
  }
  if (const auto* webView = dynamic_cast<const web::WebView*>(&view)) {
    const auto& picture = webView->pagePicture();
    if (!picture || picture->isEmpty()) return {};
    const Rect bounds = webView->bounds();
    return CoverPlan::Content{bounds, picture->isOpaque() ? std::optional(bounds) : std::nullopt};
  }
  return {};
}

// Limits drawing to the device pixels of `box`.
void clipToPixels(cairo_t* cr, const CoverPlan::PixelBox& box) {
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
  cairo_clip(cr);
  cairo_set_matrix(cr, &matrix);
}

// Whether all that `view` draws is one fill of its background (no content, subviews, border or
// shadow): its opacity then goes into that fill, which gives what compositing it as a group gives,
// without the group's surface (as large as the visible area, cleared and composited every time).
bool drawsOneFill(const ui::View& view, ContentDrawing content) {
  return view.subviews().empty() && !(view.borderWidth() > 0) && !(view.shadowOpacity() > 0) && content == nullptr;
}

// --- The tree. ---

bool transformIsUsable(cairo_t* cr, double scaleX, double scaleY) {
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  const double determinant = (matrix.xx * matrix.yy - matrix.xy * matrix.yx) * scaleX * scaleY;
  return std::isnormal(determinant) && std::isfinite(matrix.x0) && std::isfinite(matrix.y0);
}

void drawView(cairo_t* cr, const ui::View& view, const CoverPlan* plan) {
  if (view.isHidden()) return;
  const ui::Presentation presentation = view.presentation();
  Rect frame = presentation.frame;
  if (!frame.isFinite() || !std::isfinite(presentation.alpha) || !std::isfinite(presentation.scaleX) ||
      !std::isfinite(presentation.scaleY)) {
    return;
  }
  const double alpha = std::clamp(presentation.alpha, 0.0, 1.0);
  if (alpha <= 0 || !transformIsUsable(cr, presentation.scaleX, presentation.scaleY)) return;
  const double width = std::abs(frame.width()), height = std::abs(frame.height());
  const CoverPlan::Sight sight = plan != nullptr ? plan->sight(view) : CoverPlan::Sight{};
  if (!sight.shows) return;

  cairo_save(cr);
  // Only where the view can show: nothing of it is drawn under opaque drawing above it, and a
  // translucent view's group is no larger than what it draws.
  if (sight.within && (sight.partly || alpha < 1)) clipToPixels(cr, *sight.within);
  cairo_translate(cr, frame.midX(), frame.midY());
  cairo_scale(cr, presentation.scaleX, presentation.scaleY);
  cairo_translate(cr, -width / 2, -height / 2);
  const ContentDrawing content = contentDrawing(view);
  const bool oneFill = alpha < 1 && drawsOneFill(view, content);
  const bool group = alpha < 1 && !oneFill;
  if (group) cairo_push_group(cr);

  const Box visible = visibleBox(cr);
  const Rect local(0, 0, width, height);
  const Rect shape = cut(local, visible);
  const double radius = view.cornerRadius();
  const auto& background = view.backgroundColor();

  if (background && view.shadowOpacity() > 0 && isVisibleColor(view.shadowColor())) {
    const ui::Size offset = view.shadowOffset();
    const Rect shadow(local.minX() + offset.width, local.minY() + offset.height, width, height);
    if (shadow.isFinite() && visible.intersects(shadow)) {
      roundedRectPath(cr, cut(shadow, visible), radius);
      fillPath(cr, view.shadowColor(), shadow.origin, std::min(1.0, view.shadowOpacity()));
    }
  }
  if (background && visible.intersects(local)) {
    roundedRectPath(cr, shape, radius);
    fillPath(cr, *background, Point{}, oneFill ? alpha : 1);
  }

  const Point boundsOrigin = view.bounds().origin;
  cairo_save(cr);
  if (view.clipsToBounds()) {
    roundedRectPath(cr, shape, radius);
    cairo_clip(cr);
  }
  cairo_translate(cr, -boundsOrigin.x, -boundsOrigin.y);
  if (content != nullptr) content(cr, view, Rect(boundsOrigin.x, boundsOrigin.y, width, height), visibleBox(cr));
  for (const auto& subview : view.subviews()) drawView(cr, *subview, plan);
  cairo_restore(cr);

  const double border = view.borderWidth();
  if (border > 0 && std::isfinite(border) && view.borderColor() && visible.intersects(local)) {
    // The band between the outer edge and the inner edge; a border wider than half the view fills it.
    roundedRectPath(cr, shape, radius);
    if (border * 2 < std::min(width, height)) {
      const Rect inner(local.minX() + border, local.minY() + border, width - 2 * border, height - 2 * border);
      roundedRectPath(cr, cut(inner, visible), std::max(0.0, radius - border));
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    }
    fillPath(cr, *view.borderColor(), Point{}, 1);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  }

  if (group) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
}

}  // namespace

void Renderer::draw(cairo_t* cr, const ui::View& root) {
  if (cr == nullptr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return;
  const auto plan = CoverPlan::make(cr, root, contentOf);
  drawView(cr, root, plan.get());
}

std::optional<ui::Image> Renderer::render(const ui::View& root, int pixelWidth, int pixelHeight, double scale) {
  if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > kMaxSurfaceSide || pixelHeight > kMaxSurfaceSide ||
      !std::isfinite(scale) || !(scale > 0)) {
    return std::nullopt;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::nullopt;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  draw(cr, root);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  ui::Image image(surface, scale);
  cairo_surface_destroy(surface);
  return image;
}

bool Renderer::writePng(const ui::Image& image, const std::string& path) {
  cairo_status_t status =
      image.surface() != nullptr ? cairo_surface_write_to_png(image.surface(), path.c_str()) : CAIRO_STATUS_NULL_POINTER;
  if (status != CAIRO_STATUS_SUCCESS) {
    runtime::Log::line("Renderer, writePng: can't write " + path + ": " + cairo_status_to_string(status));
    return false;
  }
  return true;
}

}  // namespace platform::render
