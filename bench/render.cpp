#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Net/ImageLoader.h"
#include "Platform/Render/CairoPaths.h"
#include "Platform/Render/Renderer.h"
#include "Platform/Render/VideoLayerView.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/PangoText.h"
#include "Services/API/Entities/OTVChannel.h"
#include "Services/OverlayEngine/OTVOverlayEngine.h"
#include "support/InertPlayerView.h"
#include "support/OverlayRecords.h"

using namespace platform::ui;
using platform::render::Renderer;
using platform::render::roundedRectPath;
using platform::render::VideoLayerView;

// One 1280x720 frame: a video picture under a poll-like overlay of 30 views of every kind
// (labels, bordered buttons, pattern colours, images, an activity indicator), drawn by the
// renderer and, beside it, the same shapes drawn with plain Cairo and Pango calls.
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

Image gradientImage(int width, int height, Rgba top, Rgba bottom) {
  const double locations[] = {0, 1};
  const Rgba colors[] = {top, bottom};
  return *Image::verticalGradient(width, height, locations, colors);
}

// A blue field with a yellow disc; `alpha` below 1 makes the field translucent, as a logo's PNG
// with an alpha channel is.
Image pictureImage(int width, int height, double alpha = 1) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 0.1, 0.4, 0.8, alpha);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 0.9, 0.2);
  cairo_arc(cr, width / 2.0, height / 2.0, std::min(width, height) / 3.0, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_destroy(cr);
  Image image(surface);
  cairo_surface_destroy(surface);
  return image;
}

std::vector<std::uint8_t> videoFrame() {
  std::vector<std::uint8_t> frame(std::size_t(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &frame[(std::size_t(y) * kWidth + x) * 4];
      p[0] = std::uint8_t(x / 5), p[1] = std::uint8_t(y / 3), p[2] = std::uint8_t((x + y) / 8), p[3] = 255;
    }
  }
  return frame;
}

// Everything both sides draw, in root coordinates.
struct Box {
  Rect frame;
  std::optional<Color> fill;
  double radius = 0;
  double border = 0;
  std::optional<Color> borderColor;
};
struct Text {
  Rect frame;
  std::string text;
  double fontSize;
  Color color;
  bool shadow = false;
};
struct Picture {
  Rect frame;
  Image image;
};

struct Scene {
  std::shared_ptr<View> root;
  std::shared_ptr<VideoLayerView> video;
  std::vector<Box> boxes;
  std::vector<Text> texts;
  std::vector<Picture> pictures;
  Rect indicator;
};

Scene makeScene() {
  Scene scene;
  scene.root = std::make_shared<View>(Rect(0, 0, kWidth, kHeight));
  scene.root->setBackgroundColor(Color::black());
  scene.video = std::make_shared<VideoLayerView>(Rect(0, 0, kWidth, kHeight));
  scene.root->addSubview(scene.video);
  std::vector<std::uint8_t> frame = videoFrame();
  scene.video->pushFrame(kWidth, kHeight, std::size_t(kWidth) * 4, frame.data());

  auto poll = std::make_shared<View>(Rect(840, 60, 400, 600));
  scene.root->addSubview(poll);
  const Point origin = poll->frame().origin;
  auto place = [&](const std::shared_ptr<View>& view) { poll->addSubview(view); };
  auto rootRect = [&](const Rect& r) { return Rect(r.minX() + origin.x, r.minY() + origin.y, r.width(), r.height()); };

  auto addBox = [&](Rect r, std::optional<Color> fill, double radius, double border, std::optional<Color> borderColor) {
    auto view = std::make_shared<View>(r);
    view->setBackgroundColor(fill);
    view->setCornerRadius(radius);
    view->setBorderWidth(border);
    if (borderColor) view->setBorderColor(*borderColor);
    place(view);
    scene.boxes.push_back(Box{rootRect(r), fill, radius, border, borderColor});
  };
  auto addText = [&](Rect r, const std::string& text, double size, Color color, bool shadow) {
    auto label = std::make_shared<Label>(r);
    label->setText(text);
    label->setFont(Font::systemFont(size));
    label->setTextColor(color);
    label->setTextAlignment(TextAlignment::center);
    if (shadow) {
      label->setTextShadowColor(Color::white(0, 0.5));
      label->setTextShadowOffset(Size{0, 1});
    }
    place(label);
    scene.texts.push_back(Text{rootRect(r), text, size, color, shadow});
  };
  auto addPicture = [&](Rect r, const Image& image) {
    auto view = std::make_shared<ImageView>(r);
    view->setImage(image);
    place(view);
    scene.pictures.push_back(Picture{rootRect(r), image});
  };

  const Image sponsor = pictureImage(400, 60);
  const Image option = pictureImage(160, 120);
  const Color panel = Color::pattern(gradientImage(400, 440, {0.2, 0.2, 0.5, 0.9}, {0.05, 0.05, 0.2, 0.9}));
  const Color gold = Color::pattern(gradientImage(150, 36, {1, 0.85, 0.2, 1}, {0.7, 0.4, 0, 1}));
  addPicture(Rect(0, 0, 400, 60), sponsor);                                              // 1
  addPicture(Rect(360, 20, 40, 40), pictureImage(40, 40));                                // 2 close
  addBox(Rect(0, 60, 400, 440), panel, 0, 0, std::nullopt);                                // 3
  addText(Rect(40, 64, 320, 40), "Who wins tonight?", 28, Color::white(), true);          // 4
  for (int side = 0; side < 2; ++side) {
    const double x = side == 0 ? 20 : 220;
    addBox(Rect(x, 110, 160, 220), Color(1, 1, 1, 0.12), 8, 2, gold);                     // 5-6, 11-12 ...
    addPicture(Rect(x + 10, 120, 140, 110), option);
    addText(Rect(x, 235, 160, 30), side == 0 ? "Blue Team" : "Red Team", 20, Color::white(), true);
    addText(Rect(x, 265, 160, 36), side == 0 ? "42%" : "58%", 30, Color(1, 0.85, 0.3), true);
    addBox(Rect(x + 10, 305, 140 * (side == 0 ? 0.42 : 0.58), 12), gold, 6, 0, std::nullopt);
    addBox(Rect(x + 10, 305, 140, 12), std::nullopt, 6, 1, Color::white(0.8, 1));
  }
  addBox(Rect(180, 200, 40, 40), Color(0.15, 0.15, 0.4), 20, 1, Color::gray());           // OR badge
  addText(Rect(180, 208, 40, 24), "OR", 18, Color::white(), true);
  addBox(Rect(125, 345, 150, 36), Color(0.9, 0.1, 0.1, 0.6), 2, 1.5, gold);               // vote button
  addText(Rect(125, 351, 150, 24), "VOTE NOW", 20, Color::white(), true);
  addText(Rect(20, 390, 360, 24), "Oops... something went wrong. Please reload results.", 14, Color::white(), true);
  addBox(Rect(0, 420, 400, 36), Color(0, 0, 0, 0.5), 0, 0, std::nullopt);                 // secondary sponsor band
  addPicture(Rect(100, 422, 200, 32), pictureImage(200, 32));
  addBox(Rect(0, 456, 400, 24), Color(0.1, 0.1, 0.1, 0.8), 0, 0, std::nullopt);           // time-limit band
  addText(Rect(0, 458, 400, 20), "Time left: 00:42", 14, Color(1, 0.85, 0.3), false);
  addBox(Rect(20, 500, 360, 60), std::nullopt, 12, 3, gold);
  addText(Rect(30, 510, 340, 40), "Thanks for voting!", 24, Color::white(), true);

  auto indicator = std::make_shared<ActivityIndicator>(Rect(190, 570, 20, 20));
  indicator->startAnimating();
  place(indicator);
  scene.indicator = rootRect(indicator->frame());
  return scene;
}

// The plain side's drawing, shared by its frames: the same Cairo and Pango calls the renderer's
// output is set against.

// A black frame under the video picture, over the whole kWidth x kHeight frame.
void paintVideo(cairo_t* cr, const VideoLayerView& video) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_save(cr);
  cairo_set_source_surface(cr, video.frameSurface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_rectangle(cr, 0, 0, kWidth, kHeight);
  cairo_fill(cr);
  cairo_restore(cr);
}

// `color` as the source: a solid colour, or a pattern's picture repeated from `at`.
void setSource(cairo_t* cr, const Color& color, Point at) {
  if (auto c = color.components()) {
    cairo_set_source_rgba(cr, c->red, c->green, c->blue, c->alpha);
    return;
  }
  cairo_set_source_surface(cr, color.patternImage()->surface(), at.x, at.y);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
}

// `frame`, its corners rounded by `radius`, filled with `color`.
void fillRounded(cairo_t* cr, const Rect& frame, double radius, const Color& color) {
  roundedRectPath(cr, frame, radius);
  setSource(cr, color, frame.origin);
  cairo_fill(cr);
}

// A border `width` wide inside `frame`, its corners rounded by `radius`.
void strokeBorder(cairo_t* cr, const Rect& frame, double radius, double width, const Color& color) {
  roundedRectPath(
      cr, Rect(frame.minX() + width / 2, frame.minY() + width / 2, frame.width() - width, frame.height() - width),
      std::max(0.0, radius - width / 2));
  setSource(cr, color, frame.origin);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

// `image` stretched over `frame`, filtered bilinearly, its edges extended by `extend`.
void drawPicture(cairo_t* cr, const Rect& frame, const Image& image, cairo_extend_t extend) {
  cairo_save(cr);
  cairo_rectangle(cr, frame.minX(), frame.minY(), frame.width(), frame.height());
  cairo_translate(cr, frame.minX(), frame.minY());
  cairo_scale(cr, frame.width() / image.pixelWidth(), frame.height() / image.pixelHeight());
  cairo_set_source_surface(cr, image.surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(cairo_get_source(cr), extend);
  cairo_fill(cr);
  cairo_restore(cr);
}

// `layout` centred in `frame` in `color`, over its `shadow` a point lower when there is one.
void drawCentredText(cairo_t* cr, PangoLayout* layout, const Rect& frame, const Color& color,
                     const std::optional<Color>& shadow) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  const double x = frame.minX() + (frame.width() - double(logical.width) / PANGO_SCALE) / 2;
  const double y = frame.minY() + (frame.height() - double(logical.height) / PANGO_SCALE) / 2;
  if (shadow) {
    setSource(cr, *shadow, frame.origin);
    cairo_move_to(cr, x, y + 1);
    pango_cairo_show_layout(cr, layout);
  }
  setSource(cr, color, frame.origin);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
}

// The same frame with plain Cairo and Pango calls: no view tree, nothing measured. Rounded boxes
// take the renderer's own Cairo path, so both sides trace the same shapes.
void drawPlain(cairo_t* cr, const Scene& scene) {
  paintVideo(cr, *scene.video);
  auto picture = [&](const Picture& p) { drawPicture(cr, p.frame, p.image, CAIRO_EXTEND_NONE); };
  auto box = [&](const Box& b) {
    if (b.fill) fillRounded(cr, b.frame, b.radius, *b.fill);
    if (b.border > 0) strokeBorder(cr, b.frame, b.radius, b.border, *b.borderColor);
  };
  const std::optional<Color> shadow = Color::white(0, 0.5), noShadow;
  auto text = [&](const Text& t) {
    PangoLayout* layout = newTextLayout(t.text, Font::systemFont(t.fontSize), std::nullopt);
    drawCentredText(cr, layout, t.frame, t.color, t.shadow ? shadow : noShadow);
    g_object_unref(layout);
  };
  // Same stacking as the tree: the overlay's views in the order they were added.
  std::size_t boxIndex = 0, textIndex = 0, pictureIndex = 0;
  picture(scene.pictures[pictureIndex++]);
  picture(scene.pictures[pictureIndex++]);
  box(scene.boxes[boxIndex++]);
  text(scene.texts[textIndex++]);
  for (int side = 0; side < 2; ++side) {
    box(scene.boxes[boxIndex++]);
    picture(scene.pictures[pictureIndex++]);
    text(scene.texts[textIndex++]);
    text(scene.texts[textIndex++]);
    box(scene.boxes[boxIndex++]);
    box(scene.boxes[boxIndex++]);
  }
  while (boxIndex < scene.boxes.size() || textIndex < scene.texts.size() || pictureIndex < scene.pictures.size()) {
    if (boxIndex < scene.boxes.size()) box(scene.boxes[boxIndex++]);
    if (textIndex < scene.texts.size()) text(scene.texts[textIndex++]);
    if (pictureIndex < scene.pictures.size()) picture(scene.pictures[pictureIndex++]);
  }
  cairo_save(cr);
  cairo_translate(cr, scene.indicator.midX(), scene.indicator.midY());
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 12; ++i) {
    const double angle = 2 * M_PI * i / 12;
    cairo_move_to(cr, std::cos(angle) * 5, std::sin(angle) * 5);
    cairo_line_to(cr, std::cos(angle) * 9, std::sin(angle) * 9);
    cairo_set_source_rgba(cr, 1, 1, 1, 1.0 - 0.06 * i);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

struct Fixture {
  std::shared_ptr<platform::runtime::ManualRunLoop> loop = std::make_shared<platform::runtime::ManualRunLoop>();
  platform::runtime::ScopedService<platform::runtime::RunLoop> guard{platform::runtime::RunLoop::service(), loop};
  Scene scene = makeScene();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  ~Fixture() { cairo_surface_destroy(surface); }
};

Fixture& fixture() {
  static Fixture* made = new Fixture();
  return *made;
}

// Times `draw` on a fresh context of `surface` each iteration, the surface flushed after it as a
// frame handed on is.
template <typename Draw>
void drawFrames(benchmark::State& state, cairo_surface_t* surface, const Draw& draw) {
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
}

void BM_RendererFrame(benchmark::State& state) {
  Fixture& f = fixture();
  drawFrames(state, f.surface, [&](cairo_t* cr) { Renderer::draw(cr, *f.scene.root); });
}
BENCHMARK(BM_RendererFrame)->Unit(benchmark::kMillisecond);

void BM_PlainCairoFrame(benchmark::State& state) {
  Fixture& f = fixture();
  drawFrames(state, f.surface, [&](cairo_t* cr) { drawPlain(cr, f.scene); });
}
BENCHMARK(BM_PlainCairoFrame)->Unit(benchmark::kMillisecond);

// A poll title's label (60 points shrinking to 3, any number of lines, centred, with a shadow)
// given a new text and drawn, as when a record changes it: a 100-character title beside titles of
// 1 MiB of one word and of 100,000 short words. Each pass changes the text's first characters so
// that nothing is remembered from the pass before.
struct LongLabel {
  std::shared_ptr<View> root = std::make_shared<View>(Rect(0, 0, 400, 100));
  std::shared_ptr<Label> label = std::make_shared<Label>(Rect(40, 30, 320, 41.65));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 100);
  std::uint64_t pass = 0;

  LongLabel() {
    root->setBackgroundColor(Color(0.1, 0.15, 0.25));
    root->addSubview(label);
    label->setFont(Font::systemFont(60));
    label->setTextColor(Color::white());
    label->setTextAlignment(TextAlignment::center);
    label->setNumberOfLines(0);
    label->setTextShadowColor(Color::white(0, 0.5));
    label->setTextShadowOffset(Size{0, 1});
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.05);
    label->setBaselineAdjustment(BaselineAdjustment::alignCenters);
  }
  ~LongLabel() { cairo_surface_destroy(surface); }

  void drawWith(std::string text) {
    for (std::uint64_t n = pass++, i = 0; i < 4; ++i, n /= 26) text[i] = char('a' + n % 26);
    label->setText(std::move(text));
    cairo_t* cr = cairo_create(surface);
    Renderer::draw(cr, *root);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
};

std::string repeatedTo(std::string_view piece, std::size_t size) {
  std::string text;
  text.reserve(size + piece.size());
  while (text.size() < size) text += piece;
  return text;
}

const std::string kHundredCharacters =
    "Xxxx: who wins the crown in tonight's final, the Blue Team or the Red Team? Cast your vote by noon!!";
const std::string kOneWord = repeatedTo("Supercalifragilistic", std::size_t(1) << 20);
const std::string kShortWords = repeatedTo("vote ", 500000);

void drawLongLabel(benchmark::State& state, const std::string& text) {
  static LongLabel* made = new LongLabel();
  for (auto _ : state) made->drawWith(text);
}

void BM_Label100Characters(benchmark::State& state) { drawLongLabel(state, kHundredCharacters); }
BENCHMARK(BM_Label100Characters)->Unit(benchmark::kMillisecond);
void BM_LabelOneMegabyteWord(benchmark::State& state) { drawLongLabel(state, kOneWord); }
BENCHMARK(BM_LabelOneMegabyteWord)->Unit(benchmark::kMillisecond);
void BM_Label100000Words(benchmark::State& state) { drawLongLabel(state, kShortWords); }
BENCHMARK(BM_Label100000Words)->Unit(benchmark::kMillisecond);

// A screen of overlays: 1,000 overlay views over a 1280x720 video picture, the overlay engine's
// count bound (their area, about 27 screens, is past its area bound: this is the renderer's row),
// built as its overlay classes build them. Six in ten are image overlays (a
// clear overlay view holding a picture stretched over it), three in ten banners (the same with a
// close button: a black, white-bordered button with an icon and a "close" label) and one in ten
// polls (a translucent gradient panel with a shadowed title, two options each with a picture, a
// name and a figure, and a vote button). Their places come from a fixed pseudo-random sequence, so
// they pile up as a feed's overlays do: most of each is hidden under those above it. The
// translucent screen has the same views, but its pictures have an alpha channel (a logo's PNG) and
// its banners a translucent background, so nothing of a picture or banner hides what lies under it.
constexpr int kOverlays = 1000;

// What the plain-Cairo side draws, in root coordinates, in the order the tree draws it.
struct FlatFill {
  Rect frame;
  Color color;
  double radius = 0;
};
struct FlatBorder {
  Rect frame;
  Color color;
  double width = 0;
  double radius = 0;
};
struct FlatPicture {
  Rect frame;
  Image image;
};
struct FlatText {
  Rect frame;
  PangoLayout* layout = nullptr;  // laid out once, as a text that does not change is
  Color color;
  std::optional<Color> shadow;
};
using FlatItem = std::variant<FlatFill, FlatBorder, FlatPicture, FlatText>;

struct OverlayScene {
  std::shared_ptr<View> root;
  std::shared_ptr<VideoLayerView> video;
  std::vector<FlatItem> items;
  ~OverlayScene() {
    for (auto& item : items) {
      if (auto* text = std::get_if<FlatText>(&item)) g_object_unref(text->layout);
    }
  }
};

// The tree's drawing of `view` (at `origin` in root coordinates) as flat items: what the plain
// side draws. Only what the scene uses: solid and pattern fills, borders, stretched pictures and
// one-line centred labels.
void flatten(const View& view, Point origin, std::vector<FlatItem>& items) {
  if (view.isHidden() || view.alpha() <= 0) return;
  const Rect frame(origin.x + view.frame().minX(), origin.y + view.frame().minY(), view.frame().width(),
                   view.frame().height());
  if (const auto& fill = view.backgroundColor()) {
    if (!fill->components() || fill->components()->alpha > 0) items.push_back(FlatFill{frame, *fill, view.cornerRadius()});
  }
  if (const auto* picture = dynamic_cast<const ImageView*>(&view); picture && picture->image()) {
    items.push_back(FlatPicture{frame, *picture->image()});
  }
  if (const auto* label = dynamic_cast<const Label*>(&view); label && label->text()) {
    items.push_back(FlatText{frame, newTextLayout(*label->text(), label->font(), std::nullopt), label->textColor(),
                             label->textShadowColor()});
  }
  for (const auto& subview : view.subviews()) flatten(*subview, frame.origin, items);
  if (view.borderWidth() > 0 && view.borderColor()) {
    items.push_back(FlatBorder{frame, *view.borderColor(), view.borderWidth(), view.cornerRadius()});
  }
}

// A pseudo-random sequence, the same on every run.
struct Sequence {
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  double next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return double(state >> 11) / double(std::uint64_t(1) << 53);
  }
};

std::shared_ptr<View> imageOverlay(Rect frame, const Image& picture) {
  auto overlay = std::make_shared<View>(frame);
  overlay->setBackgroundColor(Color::clear());
  auto view = std::make_shared<ImageView>(Rect(0, 0, frame.width(), frame.height()));
  view->setImage(picture);
  overlay->addSubview(view);
  return overlay;
}

std::shared_ptr<View> bannerOverlay(Rect frame, const Image& picture, const Image& icon, const Color& background) {
  auto overlay = imageOverlay(frame, picture);
  overlay->setBackgroundColor(background);
  auto button = std::make_shared<Button>(Rect(frame.width() - 60, 4, 56, 20));
  button->setBackgroundColor(Color::black());
  button->setBorderWidth(1.0);
  button->setBorderColor(Color::white());
  button->setImage(icon);
  button->setImageEdgeInsets({.top = 0, .left = 0, .bottom = 0, .right = 26});
  button->setTitleFont(Font::systemFont(10));
  button->setTitleColor(Color::white());
  button->setTitle("close");
  button->setTitleEdgeInsets({.top = 0, .left = -13, .bottom = 0, .right = 0});
  overlay->addSubview(button);
  return overlay;
}

std::shared_ptr<View> pollOverlay(Rect frame, const Color& panel, const Color& gold, const Image& option) {
  auto poll = std::make_shared<View>(frame);
  poll->setBackgroundColor(Color::clear());
  auto add = [&](const std::shared_ptr<View>& view) { poll->addSubview(view); };
  auto box = [&](Rect r, std::optional<Color> fill, double radius, double border) {
    auto view = std::make_shared<View>(r);
    view->setBackgroundColor(fill);
    view->setCornerRadius(radius);
    view->setBorderWidth(border);
    view->setBorderColor(gold);
    add(view);
  };
  auto text = [&](Rect r, const std::string& words, double size, Color color) {
    auto label = std::make_shared<Label>(r);
    label->setText(words);
    label->setFont(Font::systemFont(size));
    label->setTextColor(color);
    label->setTextAlignment(TextAlignment::center);
    label->setTextShadowColor(Color::white(0, 0.5));
    label->setTextShadowOffset(Size{0, 1});
    add(label);
  };
  box(Rect(0, 0, 200, 240), panel, 8, 0);
  text(Rect(10, 6, 180, 24), "Who wins tonight?", 16, Color::white());
  for (int side = 0; side < 2; ++side) {
    const double x = side == 0 ? 10 : 105;
    box(Rect(x, 36, 85, 130), Color(1, 1, 1, 0.12), 6, 1.5);
    auto picture = std::make_shared<ImageView>(Rect(x + 5, 42, 75, 60));
    picture->setImage(option);
    add(picture);
    text(Rect(x, 106, 85, 20), side == 0 ? "Blue" : "Red", 13, Color::white());
    text(Rect(x, 128, 85, 24), side == 0 ? "42%" : "58%", 18, Color(1, 0.85, 0.3));
  }
  box(Rect(50, 180, 100, 30), Color(0.9, 0.1, 0.1, 0.6), 2, 1.5);
  text(Rect(50, 184, 100, 22), "VOTE NOW", 13, Color::white());
  text(Rect(0, 216, 200, 18), "Time left: 00:42", 11, Color(1, 0.85, 0.3));
  return poll;
}

OverlayScene makeOverlayScene(bool translucent) {
  OverlayScene scene;
  scene.root = std::make_shared<View>(Rect(0, 0, kWidth, kHeight));
  scene.root->setBackgroundColor(Color::black());
  scene.video = std::make_shared<VideoLayerView>(Rect(0, 0, kWidth, kHeight));
  scene.root->addSubview(scene.video);
  std::vector<std::uint8_t> frame = videoFrame();
  scene.video->pushFrame(kWidth, kHeight, std::size_t(kWidth) * 4, frame.data());
  auto container = std::make_shared<View>(Rect(0, 0, kWidth, kHeight));
  scene.root->addSubview(container);

  const double alpha = translucent ? 0.6 : 1;
  const std::vector<Image> pictures = {pictureImage(320, 180, alpha), pictureImage(256, 256, alpha),
                                       pictureImage(640, 100, alpha)};
  const Image icon = pictureImage(16, 16, alpha);
  const Image option = pictureImage(160, 120, alpha);
  const Color bannerBackground = translucent ? Color(0.05, 0.05, 0.15, 0.5) : Color::clear();
  const Color panel = Color::pattern(gradientImage(200, 240, {0.2, 0.2, 0.5, 0.9}, {0.05, 0.05, 0.2, 0.9}));
  const Color gold = Color::pattern(gradientImage(100, 30, {1, 0.85, 0.2, 1}, {0.7, 0.4, 0, 1}));
  Sequence random;
  for (int i = 0; i < kOverlays; ++i) {
    const int kind = i % 10;
    const double x = random.next(), y = random.next(), size = random.next();
    std::shared_ptr<View> overlay;
    if (kind < 6) {
      const double width = 128 + 192 * size, height = width * 9 / 16;
      overlay = imageOverlay(Rect(x * (kWidth - width), y * (kHeight - height), width, height), pictures[i % 3]);
    } else if (kind < 9) {
      const double width = 240 + 160 * size, height = 60;
      overlay = bannerOverlay(Rect(x * (kWidth - width), y * (kHeight - height), width, height), pictures[2], icon,
                              bannerBackground);
    } else {
      overlay = pollOverlay(Rect(x * (kWidth - 200), y * (kHeight - 240), 200, 240), panel, gold, option);
    }
    container->addSubview(overlay);
  }
  scene.root->layoutIfNeeded();
  flatten(*container, Point{}, scene.items);
  return scene;
}

// The screen of overlays with plain Cairo and Pango calls, every item drawn whole.
void drawOverlaysPlain(cairo_t* cr, const OverlayScene& scene) {
  paintVideo(cr, *scene.video);
  for (const FlatItem& item : scene.items) {
    if (const auto* fill = std::get_if<FlatFill>(&item)) {
      fillRounded(cr, fill->frame, fill->radius, fill->color);
    } else if (const auto* border = std::get_if<FlatBorder>(&item)) {
      strokeBorder(cr, border->frame, border->radius, border->width, border->color);
    } else if (const auto* picture = std::get_if<FlatPicture>(&item)) {
      drawPicture(cr, picture->frame, picture->image, CAIRO_EXTEND_PAD);
    } else if (const auto* text = std::get_if<FlatText>(&item)) {
      drawCentredText(cr, text->layout, text->frame, text->color, text->shadow);
    }
  }
}

struct OverlayFixture {
  explicit OverlayFixture(bool translucent) : scene(makeOverlayScene(translucent)) {}
  std::shared_ptr<platform::runtime::ManualRunLoop> loop = std::make_shared<platform::runtime::ManualRunLoop>();
  platform::runtime::ScopedService<platform::runtime::RunLoop> guard{platform::runtime::RunLoop::service(), loop};
  OverlayScene scene;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  ~OverlayFixture() { cairo_surface_destroy(surface); }
};

OverlayFixture& overlayFixture(bool translucent) {
  static OverlayFixture* opaque = nullptr;
  static OverlayFixture* seeThrough = nullptr;
  OverlayFixture*& made = translucent ? seeThrough : opaque;
  if (made == nullptr) made = new OverlayFixture(translucent);
  return *made;
}

void drawOverlays(benchmark::State& state, bool translucent) {
  OverlayFixture& f = overlayFixture(translucent);
  drawFrames(state, f.surface, [&](cairo_t* cr) { Renderer::draw(cr, *f.scene.root); });
}

void drawOverlaysPlainly(benchmark::State& state, bool translucent) {
  OverlayFixture& f = overlayFixture(translucent);
  drawFrames(state, f.surface, [&](cairo_t* cr) { drawOverlaysPlain(cr, f.scene); });
}

void BM_OverlaysFrame(benchmark::State& state) { drawOverlays(state, false); }
BENCHMARK(BM_OverlaysFrame)->Unit(benchmark::kMillisecond);
void BM_OverlaysPlainCairo(benchmark::State& state) { drawOverlaysPlainly(state, false); }
BENCHMARK(BM_OverlaysPlainCairo)->Unit(benchmark::kMillisecond);
void BM_TranslucentOverlaysFrame(benchmark::State& state) { drawOverlays(state, true); }
BENCHMARK(BM_TranslucentOverlaysFrame)->Unit(benchmark::kMillisecond);
void BM_TranslucentOverlaysPlainCairo(benchmark::State& state) { drawOverlaysPlainly(state, true); }
BENCHMARK(BM_TranslucentOverlaysPlainCairo)->Unit(benchmark::kMillisecond);

// The overlay engine's bound's worth of translucent overlays on a 1920x1080 frame: a feed of 1,500
// large image overlays (a 640x360 picture with an alpha channel, the overlay at 80 % opacity, each
// 20-40 % of the frame's width and height at a pseudo-random place) given to a playing engine in
// virtual time, which makes the views its bounds allow (the area bound, here: far fewer than
// 1,000); then a frame of the root view (a video picture under the overlays container) is drawn,
// beside plain Cairo drawing the same pictures at the same places and opacity.
constexpr int kFullWidth = 1920;
constexpr int kFullHeight = 1080;
constexpr int kFedOverlays = 1500;

// Puts the one picture into every picture view at once.
class PictureLoader final : public platform::net::ImageLoader {
 public:
  explicit PictureLoader(Image picture) : picture_(std::move(picture)) {}
  void setImage(const std::shared_ptr<ImageView>& view, const std::optional<platform::foundation::Url>&,
                Completion) override {
    view->setImage(picture_);
  }

 private:
  Image picture_;
};

struct EngineOverlayFixture {
  EngineOverlayFixture() {
    root->setBackgroundColor(Color::black());
    auto video = std::make_shared<VideoLayerView>(Rect(0, 0, kFullWidth, kFullHeight));
    root->addSubview(video);
    const std::vector<std::uint8_t> frame = videoFrame();
    video->pushFrame(kWidth, kHeight, std::size_t(kWidth) * 4, frame.data());
    otv::OTVChannel channel;
    channel.timelineEnabled = true;
    channel.container = otv::OTVContainer();
    engine->prepare(channel);
    engine->playerView(*player, otv::OTVPlayerState::playing);
    Sequence random;
    for (int i = 0; i < kFedOverlays; ++i) {
      const double width = 20 + 20 * random.next(), height = 20 + 20 * random.next();
      const std::string number = std::to_string(i);
      engine->addOverlayView(otvtest::overlayRecord(
          {.id = "overlay-" + number,
           .hotspot = {.position = {std::floor(random.next() * (100 - width)), std::floor(random.next() * (100 - height))},
                       .size = {std::floor(width), std::floor(height)},
                       .properties = otvtest::HotspotProperties{.href = "https://shop.test/" + number, .opacity = 80},
                       .imageUrl = "https://img.test/" + number + ".png"}}));
    }
    loop->runPending();
    loop->advance(1.0);
    root->layoutIfNeeded();
    const auto& container = engine->overlaysContainerView();
    for (const auto& view : container->subviews()) {
      covered += view->frame().width() * view->frame().height() / (double(kFullWidth) * kFullHeight);
    }
  }
  ~EngineOverlayFixture() {
    engine.reset();
    cairo_surface_destroy(surface);
    platform::runtime::Log::setSink(previousSink);
  }
  std::shared_ptr<platform::runtime::ManualRunLoop> loop = std::make_shared<platform::runtime::ManualRunLoop>();
  platform::runtime::ScopedService<platform::runtime::RunLoop> guard{platform::runtime::RunLoop::service(), loop};
  Image picture = pictureImage(640, 360, 0.6);
  platform::runtime::ScopedService<platform::net::ImageLoader> images{platform::net::ImageLoader::service(),
                                                                      std::make_shared<PictureLoader>(picture)};
  platform::runtime::Log::Sink previousSink = platform::runtime::Log::setSink([](std::string_view) {});
  std::shared_ptr<View> root = std::make_shared<View>(Rect(0, 0, kFullWidth, kFullHeight));
  std::shared_ptr<otv::OTVOverlayEngine> engine = std::make_shared<otv::OTVOverlayEngine>(root);
  std::shared_ptr<otvtest::InertPlayerView> player = std::make_shared<otvtest::InertPlayerView>();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kFullWidth, kFullHeight);
  double covered = 0;  // screens' worth of overlay views
};

EngineOverlayFixture& engineOverlayFixture() {
  static EngineOverlayFixture* made = new EngineOverlayFixture();
  return *made;
}

void BM_EngineBoundTranslucentOverlaysFrame(benchmark::State& state) {
  EngineOverlayFixture& f = engineOverlayFixture();
  drawFrames(state, f.surface, [&](cairo_t* cr) { Renderer::draw(cr, *f.root); });
  state.counters["views"] = double(f.engine->overlaysContainerView()->subviews().size());
  state.counters["screens"] = f.covered;
}
BENCHMARK(BM_EngineBoundTranslucentOverlaysFrame)->Unit(benchmark::kMillisecond);

// Peer: the video picture and each overlay's picture stretched over its frame at its opacity.
void BM_EngineBoundTranslucentOverlaysPlainCairo(benchmark::State& state) {
  EngineOverlayFixture& f = engineOverlayFixture();
  const auto& video = dynamic_cast<const VideoLayerView&>(*f.root->subviews().front());
  const auto overlays = f.engine->overlaysContainerView()->subviews();
  drawFrames(state, f.surface, [&](cairo_t* cr) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_save(cr);
    cairo_scale(cr, double(kFullWidth) / kWidth, double(kFullHeight) / kHeight);
    cairo_set_source_surface(cr, video.frameSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    for (const auto& overlay : overlays) {
      const Rect frame = overlay->frame();
      cairo_save(cr);
      cairo_rectangle(cr, frame.minX(), frame.minY(), frame.width(), frame.height());
      cairo_clip(cr);
      cairo_translate(cr, frame.minX(), frame.minY());
      cairo_scale(cr, frame.width() / f.picture.pixelWidth(), frame.height() / f.picture.pixelHeight());
      cairo_set_source_surface(cr, f.picture.surface(), 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
      cairo_paint_with_alpha(cr, overlay->alpha());
      cairo_restore(cr);
    }
  });
}
BENCHMARK(BM_EngineBoundTranslucentOverlaysPlainCairo)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so that the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> milliseconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.milliseconds.find("BM_RendererFrame");
  const auto plain = reporter.milliseconds.find("BM_PlainCairoFrame");
  if (ours != reporter.milliseconds.end() && plain != reporter.milliseconds.end() && plain->second > 0) {
    std::printf("render 1280x720 frame: renderer %.3f ms, plain Cairo %.3f ms, ratio %.2f (goal <= 1.3 and <= 8 ms)\n",
                ours->second, plain->second, ours->second / plain->second);
  }
  const auto shortLabel = reporter.milliseconds.find("BM_Label100Characters");
  const auto word = reporter.milliseconds.find("BM_LabelOneMegabyteWord");
  const auto words = reporter.milliseconds.find("BM_Label100000Words");
  if (shortLabel != reporter.milliseconds.end() && word != reporter.milliseconds.end() &&
      words != reporter.milliseconds.end() && shortLabel->second > 0) {
    const double wordRatio = word->second / shortLabel->second, wordsRatio = words->second / shortLabel->second;
    std::printf("label fitted and drawn: 100 characters %.3f ms, 1 MiB word %.3f ms (%.2f x), 100,000 words %.3f ms "
                "(%.2f x) (goal <= 10 x)\n",
                shortLabel->second, word->second, wordRatio, words->second, wordsRatio);
    std::printf("long_label_ratio=%.2f\n", std::max(wordRatio, wordsRatio));
  }
  const auto overlays = reporter.milliseconds.find("BM_OverlaysFrame");
  const auto overlaysPlain = reporter.milliseconds.find("BM_OverlaysPlainCairo");
  if (overlays != reporter.milliseconds.end() && overlaysPlain != reporter.milliseconds.end()) {
    std::printf("render 1,000 overlays on a 1280x720 frame: renderer %.3f ms, plain Cairo %.3f ms (goal <= 33 ms)\n",
                overlays->second, overlaysPlain->second);
  }
  const auto translucent = reporter.milliseconds.find("BM_TranslucentOverlaysFrame");
  const auto translucentPlain = reporter.milliseconds.find("BM_TranslucentOverlaysPlainCairo");
  if (translucent != reporter.milliseconds.end() && translucentPlain != reporter.milliseconds.end()) {
    std::printf("render 1,000 translucent overlays on a 1280x720 frame: renderer %.3f ms, plain Cairo %.3f ms "
                "(no goal: about 27 screens of them, past the overlay engine's area bound; the row below is "
                "its bound's worth)\n",
                translucent->second, translucentPlain->second);
  }
  const auto bound = reporter.milliseconds.find("BM_EngineBoundTranslucentOverlaysFrame");
  const auto boundPlain = reporter.milliseconds.find("BM_EngineBoundTranslucentOverlaysPlainCairo");
  if (bound != reporter.milliseconds.end() && boundPlain != reporter.milliseconds.end()) {
    const EngineOverlayFixture& f = engineOverlayFixture();
    std::printf("render the overlay engine's bound's worth of translucent overlays (%zu views of %d fed, %.2f screens) "
                "on a 1920x1080 frame: renderer %.3f ms, plain Cairo %.3f ms (goal <= 33 ms)\n",
                f.engine->overlaysContainerView()->subviews().size(), kFedOverlays, f.covered, bound->second,
                boundPlain->second);
  }
  benchmark::Shutdown();
  return 0;
}
