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
#include <vector>

#include "Platform/Render/CairoPaths.h"
#include "Platform/Render/Renderer.h"
#include "Platform/Render/VideoLayerView.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/PangoText.h"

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

Image pictureImage(int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.1, 0.4, 0.8);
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

// The same frame with plain Cairo and Pango calls: no view tree, nothing measured. Rounded boxes
// take the renderer's own Cairo path, so both sides trace the same shapes.
void drawPlain(cairo_t* cr, const Scene& scene) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_save(cr);
  cairo_set_source_surface(cr, scene.video->frameSurface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_rectangle(cr, 0, 0, kWidth, kHeight);
  cairo_fill(cr);
  cairo_restore(cr);

  auto source = [&](const Color& color, Point at) {
    if (auto c = color.components()) {
      cairo_set_source_rgba(cr, c->red, c->green, c->blue, c->alpha);
      return;
    }
    cairo_set_source_surface(cr, color.patternImage()->surface(), at.x, at.y);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
  };
  auto picture = [&](const Picture& p) {
    cairo_save(cr);
    cairo_rectangle(cr, p.frame.minX(), p.frame.minY(), p.frame.width(), p.frame.height());
    cairo_translate(cr, p.frame.minX(), p.frame.minY());
    cairo_scale(cr, p.frame.width() / p.image.pixelWidth(), p.frame.height() / p.image.pixelHeight());
    cairo_set_source_surface(cr, p.image.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_fill(cr);
    cairo_restore(cr);
  };
  auto box = [&](const Box& b) {
    if (b.fill) {
      roundedRectPath(cr, b.frame, b.radius);
      source(*b.fill, b.frame.origin);
      cairo_fill(cr);
    }
    if (b.border > 0) {
      const Rect inset(b.frame.minX() + b.border / 2, b.frame.minY() + b.border / 2, b.frame.width() - b.border,
                       b.frame.height() - b.border);
      roundedRectPath(cr, inset, std::max(0.0, b.radius - b.border / 2));
      source(*b.borderColor, b.frame.origin);
      cairo_set_line_width(cr, b.border);
      cairo_stroke(cr);
    }
  };
  auto text = [&](const Text& t) {
    PangoLayout* layout = newTextLayout(t.text, Font::systemFont(t.fontSize), std::nullopt);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double x = t.frame.minX() + (t.frame.width() - double(logical.width) / PANGO_SCALE) / 2;
    const double y = t.frame.minY() + (t.frame.height() - double(logical.height) / PANGO_SCALE) / 2;
    if (t.shadow) {
      cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
      cairo_move_to(cr, x, y + 1);
      pango_cairo_show_layout(cr, layout);
    }
    source(t.color, t.frame.origin);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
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

void BM_RendererFrame(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    cairo_t* cr = cairo_create(f.surface);
    Renderer::draw(cr, *f.scene.root);
    cairo_destroy(cr);
    cairo_surface_flush(f.surface);
  }
}
BENCHMARK(BM_RendererFrame)->Unit(benchmark::kMillisecond);

void BM_PlainCairoFrame(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    cairo_t* cr = cairo_create(f.surface);
    drawPlain(cr, f.scene);
    cairo_destroy(cr);
    cairo_surface_flush(f.surface);
  }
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
  benchmark::Shutdown();
  return 0;
}
