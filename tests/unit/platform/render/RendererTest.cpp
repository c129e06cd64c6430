/*
 * Renders view trees to images with Renderer::render and checks the results three ways: by single
 * pixels, by comparing two renders pixel for pixel, and against golden images. Helpers build a
 * white root canvas, add typed subviews to a parent, and make small Cairo pictures and gradient
 * pattern colours. PresentationOverride installs itself as the view animation hooks, so a test can
 * give chosen views an on-screen frame, opacity and scale that differ from their model values.
 * Each fixture installs a ManualRunLoop as the RunLoop service for its whole lifetime, so
 * time-driven views move only when a test calls advance.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Render/Renderer.h"
#include "Platform/Render/VideoLayerView.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/CachedPangoTextMeasurer.h"
#include "Platform/UI/FontManager.h"
#include "Platform/UI/ImageRenderingMode.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Testing/Web/FakeWebView.h"
#include "support/GoldenImage.h"
#include "support/TestFonts.h"

namespace otvtest {

using platform::render::Renderer;
using platform::render::VideoLayerView;
using platform::runtime::LogCapture;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;
using namespace platform;
using namespace platform::ui;

namespace {

using otvtest::kGoldenChannelTolerance;
using otvtest::matchesGolden;

// Equal within the golden tolerance, for spot checks of single pixels.
bool near(const Pixel& a, const Pixel& b) {
  // All four channels must each differ by no more than kGoldenChannelTolerance; one channel
  // outside it fails the whole pixel.
  return std::abs(a.red - b.red) <= kGoldenChannelTolerance && std::abs(a.green - b.green) <= kGoldenChannelTolerance &&
         std::abs(a.blue - b.blue) <= kGoldenChannelTolerance && std::abs(a.alpha - b.alpha) <= kGoldenChannelTolerance;
}

// The loop paints three 2 x 1 blocks. i = 0 gives x 0, y 0 (red), i = 1 gives x 2, y 0 (green),
// and i = 2 gives x 0, y 1 (blue). The bottom-right block is never painted and stays transparent,
// because a new Cairo image surface starts cleared.
Image checkerImage() {
  // 4 x 2: red, green / blue, transparent quarters.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
  cairo_t* cr = cairo_create(surface);
  const double colors[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    cairo_set_source_rgb(cr, colors[i][0], colors[i][1], colors[i][2]);
    cairo_rectangle(cr, (i % 2) * 2, i / 2, 2, 1);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  // The local surface reference is dropped once the Image has been made from it.
  Image image(surface);
  cairo_surface_destroy(surface);
  return image;
}

// A top-to-bottom gradient sized to width x height, from (1, 0.8, 0) at the top to (0.6, 0, 0.6)
// at the bottom. Red therefore runs from 255 down to about 153, which the pattern test relies on.
Color gradient(int width, int height) {
  const double locations[] = {0, 1};
  const Rgba colors[] = {{1, 0.8, 0, 1}, {0.6, 0, 0.6, 1}};
  return Color::pattern(*Image::verticalGradient(width, height, locations, colors));
}

// The white background makes any pixel that no view covers read (255, 255, 255, 255), which many
// spot checks use.
std::shared_ptr<View> canvas(double width, double height) {
  auto root = std::make_shared<View>(Rect(0, 0, width, height));
  root->setBackgroundColor(Color::white());
  return root;
}

// Returns the new view with its concrete type, so the caller can go on to set its type-specific
// properties.
template <class V>
std::shared_ptr<V> add(const std::shared_ptr<View>& parent, const Rect& frame) {
  auto view = std::make_shared<V>(frame);
  parent->addSubview(view);
  return view;
}

// Animation hooks that override chosen views' presentation.
class PresentationOverride final : public ViewAnimationHooks {
 public:
  // Only one set of hooks is installed at a time. The object must therefore live across every
  // render that should see the overrides, and the destructor clears the slot so later tests draw
  // model values.
  PresentationOverride() { ViewAnimationHooks::install(this); }
  ~PresentationOverride() override { ViewAnimationHooks::install(nullptr); }
  // Change notifications are ignored. Only presentation() affects what is drawn.
  void frameWillChange(View&, const Rect&) override {}
  void alphaWillChange(View&, double) override {}
  // A view with no entry is presented at its model frame and alpha, with the remaining two fields
  // at 1.
  Presentation presentation(const View& view) const override {
    auto it = overrides.find(&view);
    if (it != overrides.end()) return it->second;
    return Presentation{view.frame(), view.alpha(), 1, 1};
  }
  // Keyed by view address. Tests add entries after creating the views and keep the views alive
  // until rendering is done.
  std::map<const View*, Presentation> overrides;
};

class RendererTest : public testing::Test {
 protected:
  // The pixel size is the frame size times scale, truncated toward zero. For example, 240 x 140 at
  // 1.5 gives 360 x 210. A failed render is recorded by EXPECT_TRUE but still yields an empty
  // Image, so the test carries on to its own checks.
  Image render(const View& root, double scale = 1) {
    auto image = Renderer::render(root, int(root.frame().width() * scale), int(root.frame().height() * scale), scale);
    EXPECT_TRUE(image);
    return image.value_or(Image(nullptr));
  }

  // Declared before guard so that the loop already exists when guard installs it as the RunLoop
  // service.
  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
};

}  // namespace

TEST_F(RendererTest, ViewLook) {
  auto root = canvas(160, 100);
  // Rounded, bordered, clipping: the child that overflows is cut at the rounded edge.
  auto card = add<View>(root, Rect(10, 10, 70, 50));
  card->setBackgroundColor(Color(0.9, 0.2, 0.2));
  card->setCornerRadius(12);
  card->setBorderWidth(3);
  card->setBorderColor(Color(0, 0, 0.8));
  card->setClipsToBounds(true);
  // This child reaches x 40..100 and y 30..70 inside a 70 x 50 card, so its right and bottom parts
  // must be cut off by the rounded clip.
  add<View>(card, Rect(40, 30, 60, 40))->setBackgroundColor(Color(0, 0.7, 0));
  // Group opacity: two overlapping children at half alpha show no darker overlap.
  auto faded = add<View>(root, Rect(90, 10, 60, 50));
  faded->setAlpha(0.5);
  add<View>(faded, Rect(0, 0, 40, 40))->setBackgroundColor(Color::black());
  // The two black squares overlap at x 20..40, y 10..40. With group opacity, that overlap shows
  // the same grey as the parts that do not overlap.
  add<View>(faded, Rect(20, 10, 40, 40))->setBackgroundColor(Color::black());
  // A shadow under a translucent background, and a bounds origin that shifts the subviews.
  auto shadowed = add<View>(root, Rect(10, 70, 40, 20));
  shadowed->setBackgroundColor(Color(1, 1, 0, 0.5));
  shadowed->setShadowOpacity(0.6);
  shadowed->setShadowOffset(Size{4, 3});
  auto scrolled = add<View>(root, Rect(60, 70, 40, 20));
  scrolled->setBackgroundColor(Color::gray());
  // A bounds origin of (10, 5) moves the subview framed at (10, 5) up to the scrolled view's
  // top-left corner.
  scrolled->setBounds(Rect(10, 5, 40, 20));
  add<View>(scrolled, Rect(10, 5, 10, 10))->setBackgroundColor(Color(0, 0, 1));
  // Hidden and transparent views draw nothing, nor do their subviews.
  auto hidden = add<View>(root, Rect(110, 70, 40, 20));
  hidden->setBackgroundColor(Color::black());
  hidden->setHidden(true);
  // This view has the same frame as the hidden one, so a black pixel there would come from either
  // one.
  auto transparent = add<View>(root, Rect(110, 70, 40, 20));
  transparent->setAlpha(0);
  add<View>(transparent, Rect(0, 0, 10, 10))->setBackgroundColor(Color::black());
  EXPECT_TRUE(matchesGolden(render(*root), "view_look"));
}

TEST_F(RendererTest, ATranslucentPlainViewLooksAsTheSameViewDrawnAsAGroup) {
  // A view with nothing but its background takes its opacity into that fill; with an empty
  // subview, the same view is drawn as a group and composited. Both must look alike, for a plain
  // colour, a translucent one and a pattern, over a busy backdrop and with rounded corners.
  const std::vector<Color> fills = {Color(0.9, 0.2, 0.2), Color(0, 0, 0.8, 0.6), gradient(40, 30)};
  for (const double alpha : {0.5, 0.2}) {
    for (std::size_t index = 0; index < fills.size(); ++index) {
      SCOPED_TRACE("alpha " + std::to_string(alpha) + ", fill " + std::to_string(index));
      const auto draw = [&](bool asGroup) {
        auto root = canvas(60, 40);
        add<View>(root, Rect(0, 0, 30, 40))->setBackgroundColor(Color(0.1, 0.8, 0.3));
        // The fractional origin makes the rounded edges antialiased, which is where the direct and
        // group paths are most likely to differ.
        auto plain = add<View>(root, Rect(5.5, 4.25, 40, 30));
        plain->setBackgroundColor(fills[index]);
        plain->setCornerRadius(9);
        plain->setAlpha(alpha);
        // A 1 x 1 subview with no background draws nothing itself, but it makes the parent draw as
        // a composited group.
        if (asGroup) add<View>(plain, Rect(0, 0, 1, 1));
        return render(*root);
      };
      const Image direct = draw(false), grouped = draw(true);
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
          const Pixel a = *direct.pixelAt(x, y), b = *grouped.pixelAt(x, y);
          // A tolerance of 1 per channel, tighter than the golden tolerance. ASSERT stops at the
          // first pixel that differs and reports where it is.
          ASSERT_TRUE(std::abs(a.red - b.red) <= 1 && std::abs(a.green - b.green) <= 1 &&
                      std::abs(a.blue - b.blue) <= 1 && std::abs(a.alpha - b.alpha) <= 1)
              << "at " << x << "," << y;
        }
    }
  }
}

TEST_F(RendererTest, BorderIsDrawnInItsColourAndNotAtAllWithoutOne) {
  struct Case {
    const char* name;
    bool setColor;
    std::optional<Color> color;
    Pixel edge;
  };
  const Pixel white{255, 255, 255, 255};
  // Three cases. No colour set gives the default black border. Red gives a red border. An explicit
  // empty optional gives no border at all, so the edge stays white.
  const std::vector<Case> cases = {
      {"default colour", false, std::nullopt, Pixel{0, 0, 0, 255}},
      {"red", true, Color::red(), Pixel{255, 0, 0, 255}},
      {"none", true, std::nullopt, white},
  };
  for (const auto& c : cases) {
    auto root = canvas(40, 40);
    auto view = add<View>(root, Rect(10, 10, 20, 20));
    view->setBorderWidth(4);
    if (c.setColor) view->setBorderColor(c.color);
    auto image = render(*root);
    // The view spans x 10..30. x 11 lies within the 4-point border band, while (20, 20) is the
    // view's centre, where the view has no background and the canvas shows through as white.
    EXPECT_TRUE(near(*image.pixelAt(11, 20), c.edge)) << c.name;
    EXPECT_TRUE(near(*image.pixelAt(20, 20), white)) << c.name;
  }
}

TEST_F(RendererTest, PatternFillsAreAnchoredAtEachViewsOrigin) {
  auto root = canvas(120, 80);
  // Two views with a gradient made for their size: each shows the whole gradient, top to bottom.
  for (double x : {10.0, 70.0}) {
    // x 10 gives a top of 7 and x 70 gives a top of 19. If the gradient were anchored at the
    // canvas origin, the lower view would start partway down it.
    auto view = add<View>(root, Rect(x, x / 5 + 5, 40, 50));
    view->setBackgroundColor(gradient(40, 50));
  }
  auto bordered = add<View>(root, Rect(40, 62, 40, 14));
  bordered->setBorderWidth(3);
  bordered->setBorderColor(gradient(40, 14));
  auto image = render(*root);
  for (double x : {10.0, 70.0}) {
    int top = int(x / 5 + 5);
    EXPECT_GE(image.pixelAt(int(x) + 5, top)->red, 250) << "gradient starts at the view's top, x " << x;
    // top + 49 is the view's last row, where red nears 153. That is why it must fall to 160 or
    // below, while the first row must stay at 250 or above.
    EXPECT_LE(image.pixelAt(int(x) + 5, top + 49)->red, 160) << x;
  }
  EXPECT_TRUE(matchesGolden(image, "pattern_fills"));
}

TEST_F(RendererTest, DrawsPresentationValuesNotModelValues) {
  PresentationOverride hooks;
  auto root = canvas(100, 60);
  auto view = add<View>(root, Rect(10, 10, 40, 40));
  view->setBackgroundColor(Color(0, 0, 1));
  add<View>(view, Rect(0, 0, 20, 20))->setBackgroundColor(Color(1, 0, 0));
  // On screen: moved right, half size about its centre, half transparent.
  hooks.overrides[view.get()] = Presentation{Rect(50, 10, 40, 40), 0.5, 0.5, 0.5};
  auto image = render(*root);
  EXPECT_PRED2(near, *image.pixelAt(20, 20), (Pixel{255, 255, 255, 255})) << "nothing at the model frame";
  EXPECT_PRED2(near, *image.pixelAt(61, 21), (Pixel{255, 128, 128, 255}))
      << "red child, scaled into the top-left quarter";
  EXPECT_PRED2(near, *image.pixelAt(78, 38), (Pixel{128, 128, 255, 255}));
  EXPECT_PRED2(near, *image.pixelAt(58, 18), (Pixel{255, 255, 255, 255})) << "outside the scaled frame";
  EXPECT_TRUE(matchesGolden(image, "presentation"));
}

// While a frame animates, a picture fills the size on screen now (not the size it ends at, which
// left the view's background bare beside it), and a label's text stays where its alignment puts
// it in the frame on screen.
TEST_F(RendererTest, ContentFollowsTheSizeOnScreenWhileTheFrameAnimates) {
  PresentationOverride hooks;
  auto root = canvas(200, 80);
  cairo_surface_t* green = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
  cairo_t* cr = cairo_create(green);
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto picture = add<ImageView>(root, Rect(10, 10, 40, 20));
  picture->setBackgroundColor(Color::black());
  picture->setImage(Image(green));
  cairo_surface_destroy(green);
  // The model frame is 40 wide but the on-screen frame is 80 wide. The samples at x 75 and 85 lie
  // past the model frame's right edge at 50, so they would show the black background if the
  // picture kept its model size.
  hooks.overrides[picture.get()] = Presentation{Rect(10, 10, 80, 20), 1, 1, 1};

  const auto label = add<Label>(root, Rect(10, 40, 40, 30));
  label->setText("I");
  label->setFont(Font::systemFont(20));
  label->setTextColor(Color::black());
  label->setTextAlignment(TextAlignment::center);
  // The model frame's centre is x 30 and the on-screen frame's centre is x 10 + 160 / 2 = 90.
  hooks.overrides[label.get()] = Presentation{Rect(10, 40, 160, 30), 1, 1, 1};

  auto image = render(*root);
  for (int x : {15, 45, 75, 85}) EXPECT_PRED2(near, *image.pixelAt(x, 20), (Pixel{0, 255, 0, 255})) << x;
  // The ink of the "I" is centred on the frame on screen (x 90), not on the model frame (x 30).
  double sum = 0, count = 0;
  for (int y = 40; y < 70; ++y) {
    for (int x = 0; x < 200; ++x) {
      // Over a white canvas, any pixel with red below 128 in these rows is text ink. The mean of
      // their x positions gives the horizontal centre of the glyph.
      if (image.pixelAt(x, y)->red < 128) sum += x, ++count;
    }
  }
  ASSERT_GT(count, 0);
  EXPECT_NEAR(sum / count, 90, 3);
}

// Overlays piled as a feed piles them, drawn only where they can show, look exactly as when every
// one is drawn whole (the goldens were drawn whole): opaque and translucent pictures at fractional
// places, banners with shadowed labels whose glyphs reach past their bounds, a translucent group
// partly under an opaque picture, rounded and clipping overlays, and overlays whose frame, scale
// and opacity on screen differ from their model (an animation under way), at one and 1.5 pixels
// a point.
TEST_F(RendererTest, PiledOverlaysLookAsWhenEachIsDrawnWhole) {
  PresentationOverride hooks;
  // Fills the whole picture blue, then adds a yellow disc of radius min(width, height) / 3 at the
  // centre. Both are drawn at the given alpha.
  auto picture = [](int width, int height, double alpha) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 0.1, 0.4, 0.8, alpha);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, 1, 0.9, 0.2, alpha);
    cairo_arc(cr, width / 2.0, height / 2.0, std::min(width, height) / 3.0, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_destroy(cr);
    Image image(surface);
    cairo_surface_destroy(surface);
    return image;
  };
  const Image opaque = picture(32, 18, 1), seeThrough = picture(32, 18, 0.7);
  auto root = canvas(240, 140);
  auto backdrop = add<VideoLayerView>(root, Rect(0, 0, 240, 140));
  std::vector<std::uint8_t> frame(std::size_t(48) * 28 * 4);
  // A deterministic byte pattern: each byte is i * 7 truncated to 8 bits. Rows are packed tightly
  // at 48 * 4 bytes.
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = std::uint8_t(i * 7);
  backdrop->pushFrame(48, 28, 48 * 4, frame.data());

  std::vector<std::shared_ptr<View>> overlays;
  for (int i = 0; i < 40; ++i) {
    // fmod scatters the overlays over x 0..190 and y 0..110, so many of them overlap. Widths cycle
    // through 40..64 and heights through 24..34.
    const Rect place(std::fmod(i * 37.3, 190), std::fmod(i * 23.7, 110), 40 + (i % 5) * 6, 24 + (i % 3) * 5);
    auto overlay = add<View>(root, place);
    overlay->setBackgroundColor(Color::clear());
    auto image = add<ImageView>(overlay, Rect(0, 0, place.width(), place.height()));
    // Every fourth overlay is translucent and every third, starting at index 1, gets a label. The
    // 6-point label height is far below the 14-point font, so the glyphs spill past the label.
    image->setImage(i % 4 == 3 ? seeThrough : opaque);
    if (i % 3 == 1) {
      auto label = add<Label>(overlay, Rect(2, 4, place.width() - 4, 6));
      label->setText("Ågjy");
      label->setFont(Font::systemFont(14));
      label->setTextColor(Color::white());
      label->setTextShadowColor(Color(0, 0, 0, 0.6));
      label->setTextShadowOffset(Size{1, 2});
    }
    overlays.push_back(overlay);
  }
  // A translucent group partly under the opaque pictures above it.
  auto group = add<View>(root, Rect(100.5, 40.25, 70, 50));
  group->setAlpha(0.6);
  add<View>(group, Rect(0, 0, 40, 40))->setBackgroundColor(Color(0.9, 0.1, 0.1));
  add<View>(group, Rect(20, 10, 50, 40))->setBackgroundColor(Color(0.1, 0.9, 0.1));
  for (int i = 0; i < 6; ++i) {
    // Six opaque pictures stepped diagonally across the translucent group, covering it only in
    // part.
    auto over = add<ImageView>(root, Rect(90 + i * 13.3, 30 + i * 7.1, 30, 20));
    over->setImage(opaque);
  }
  // A rounded opaque card, and one clipping an opaque child to its rounded corners.
  auto card = add<View>(root, Rect(20.5, 60.5, 60, 40));
  card->setBackgroundColor(Color(0.2, 0.2, 0.2));
  card->setCornerRadius(12);
  auto clipper = add<View>(root, Rect(160, 80, 60, 50));
  clipper->setClipsToBounds(true);
  clipper->setCornerRadius(15);
  // The child extends 10 points past the clipper on every side, so all four rounded corners cut
  // into it.
  add<ImageView>(clipper, Rect(-10, -10, 80, 70))->setImage(opaque);
  // Animations under way: moved, scaled, fading.
  hooks.overrides[overlays[39].get()] = Presentation{Rect(5, 5, 52, 29), 1, 1.5, 0.75};
  hooks.overrides[overlays[38].get()] = Presentation{Rect(150, 10, 58, 34), 0.5, 1, 1};
  hooks.overrides[card.get()] = Presentation{Rect(30.25, 70.75, 60, 40), 1, 1, 1};
  // Lays out the tree once, so that both renders below draw the same layout.
  root->layoutIfNeeded();

  EXPECT_TRUE(matchesGolden(render(*root), "piled_overlays"));
  // At 1.5 the image is 360 x 210, so overlay edges land on different pixel fractions than at
  // scale 1.
  EXPECT_TRUE(matchesGolden(render(*root, 1.5), "piled_overlays_1_5x"));
}

TEST_F(RendererTest, UnusableGeometryDrawsNothingAndSpoilsNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  PresentationOverride hooks;
  auto root = canvas(60, 40);
  std::vector<Presentation> bad = {
      {Rect(nan, 0, 10, 10), 1, 1, 1}, {Rect(0, 0, inf, 10), 1, 1, 1},  {Rect(0, 0, 10, 10), nan, 1, 1},
      {Rect(0, 0, 10, 10), 1, 0, 1},   {Rect(0, 0, 10, 10), 1, 1, inf}, {Rect(0, 0, 10, 10), 1, 1e-300, 1e-300},
  };
  for (const Presentation& p : bad) {
    // A non-finite presentation frame gets an empty model frame. Each of these views sits at
    // 0..10, so a black pixel at (5, 5) would mean one of them drew.
    auto view = add<View>(root, p.frame.isFinite() ? p.frame : Rect());
    view->setBackgroundColor(Color::black());
    view->setBorderWidth(2);
    add<View>(view, Rect(0, 0, 5, 5))->setBackgroundColor(Color::black());
    hooks.overrides[view.get()] = p;
  }
  // Huge but finite frames: only the visible part is drawn, the rest never reaches Cairo.
  auto huge = add<View>(root, Rect(-1e12, 20, 1e12 + 30, 1e15));
  huge->setBackgroundColor(Color(0, 0, 1));
  huge->setCornerRadius(1e13);
  huge->setBorderWidth(1e11);
  auto afterwards = add<View>(root, Rect(40, 0, 20, 20));
  afterwards->setBackgroundColor(Color(0, 1, 0));
  auto image = render(*root);
  EXPECT_PRED2(near, *image.pixelAt(5, 5), (Pixel{255, 255, 255, 255})) << "no bad view drew";
  EXPECT_PRED2(near, *image.pixelAt(50, 10), (Pixel{0, 255, 0, 255})) << "views after them still draw";
  EXPECT_EQ(image.pixelAt(10, 30)->alpha, 255);
  EXPECT_EQ(image.pixelAt(45, 30)->red, 255) << "the huge view ends at x 30";

  // Zero width, an oversized height, a NaN scale and a zero scale each return no image.
  EXPECT_FALSE(Renderer::render(*root, 0, 10));
  EXPECT_FALSE(Renderer::render(*root, 10, 20000));
  EXPECT_FALSE(Renderer::render(*root, 10, 10, nan));
  EXPECT_FALSE(Renderer::render(*root, 10, 10, 0));
}

TEST_F(RendererTest, ImageViewsByContentModeAndTemplateTint) {
  auto root = canvas(200, 60);
  const ViewContentMode modes[] = {ViewContentMode::scaleToFill, ViewContentMode::scaleAspectFit,
                                   ViewContentMode::scaleAspectFill};
  double x = 5;
  for (ViewContentMode mode : modes) {
    // The three views start at x 5, 53 and 101, and the tinted one at 149. Each is 40 x 40 and
    // shows the 2 : 1 checker.
    auto view = add<ImageView>(root, Rect(x, 5, 40, 40));
    view->setBackgroundColor(Color::gray());
    view->setImage(checkerImage());
    view->setContentMode(mode);
    x += 48;
  }
  auto tinted = add<ImageView>(root, Rect(x, 5, 40, 40));
  tinted->setImage(imageWithRenderingMode(checkerImage(), ImageRenderingMode::alwaysTemplate));
  tinted->setTintColor(Color(0.1, 0.6, 0.1));
  auto image = render(*root);
  // Aspect-fill never paints outside its bounds.
  EXPECT_PRED2(near, *image.pixelAt(101, 50), (Pixel{255, 255, 255, 255}));
  // (150, 15) falls in the checker's red top-left quarter. With the template mode, its colour
  // becomes the tint: 0.1 * 255 rounds to 26 and 0.6 * 255 is 153.
  EXPECT_PRED2(near, *image.pixelAt(150, 15), (Pixel{26, 153, 26, 255})) << "template pixels take the tint";
  // The bottom-right quarter of the checker is transparent, so the white canvas shows through even
  // when tinted.
  EXPECT_PRED2(near, *image.pixelAt(184, 40), (Pixel{255, 255, 255, 255})) << "transparent pixels stay clear";
  EXPECT_TRUE(matchesGolden(image, "image_views"));
}

TEST_F(RendererTest, LabelsButtonsAndIndicator) {
  auto root = canvas(220, 120);
  root->setBackgroundColor(Color(0.2, 0.2, 0.3));
  auto title = add<Label>(root, Rect(10, 5, 200, 30));
  title->setText("Who wins tonight?");
  title->setTextAlignment(TextAlignment::center);
  title->setTextColor(Color::white());
  title->setTextShadowColor(Color::white(0, 0.5));
  title->setTextShadowOffset(Size{0, 1});
  title->setFont(Font::systemFont(60));
  title->setAdjustsFontSizeToFitWidth(true);
  // A 60-point font cannot fit in 200 points of width, so the title must shrink. The scale factor
  // may fall as low as 0.05.
  title->setMinimumScaleFactor(0.05);
  title->setBaselineAdjustment(BaselineAdjustment::alignCenters);
  auto wrapped = add<Label>(root, Rect(10, 38, 120, 44));
  wrapped->setNumberOfLines(0);
  wrapped->setFont(Font::systemFont(12));
  wrapped->setTextColor(gradient(120, 44));
  AttributedText message;
  message.runs = {{"Oops... something went wrong. ", UnderlineStyle::none},
                  {"Please reload results", UnderlineStyle::single},
                  {".", UnderlineStyle::none}};
  wrapped->setAttributedText(message);
  auto truncated = add<Label>(root, Rect(10, 88, 80, 20));
  truncated->setText("A line far too long for its label");
  truncated->setFont(Font::systemFont(13));
  truncated->setTextColor(Color(1, 0.8, 0.3));

  auto button = add<Button>(root, Rect(140, 40, 70, 30));
  button->setTitle("VOTE");
  button->setImage(checkerImage());
  button->setBorderWidth(1.5);
  button->setBorderColor(gradient(70, 30));
  button->setCornerRadius(2);
  button->setBackgroundColor(Color(0.9, 0.1, 0.1, 0.4));
  button->layoutIfNeeded();
  auto indicator = add<ActivityIndicator>(root, Rect(170, 85, 20, 20));
  indicator->startAnimating();
  // Advances the manual loop by 0.25, so the indicator's animation stands at a fixed point for the
  // golden.
  loop->advance(0.25);
  EXPECT_TRUE(matchesGolden(render(*root, 2), "labels_buttons_indicator"));
}

TEST_F(RendererTest, ALabelPastWhatItShowsDrawsWhatItShows) {
  // Each label's text is far longer than it shows, with an underlined run at either end: drawn, it
  // looks as the label looks holding only the part it lays out.
  struct Setup {
    Rect frame;
    int64_t lines;
    LineBreakMode mode;
  };
  const Setup setups[] = {
      {Rect(5, 5, 150, 24), 0, LineBreakMode::byTruncatingTail},
      {Rect(5, 35, 150, 14), 1, LineBreakMode::byTruncatingHead},
      {Rect(5, 55, 150, 14), 1, LineBreakMode::byTruncatingMiddle},
  };
  std::string middle;
  // 400 repeats of an 11-character phrase make a 4400-character middle run, far more than any of
  // these labels can show.
  for (int i = 0; i < 400; ++i) middle += "many words ";
  const AttributedText text{{{"Start here ", UnderlineStyle::single},
                             {middle, UnderlineStyle::none},
                             {"and end here", UnderlineStyle::single}}};
  auto whole = canvas(160, 75);
  auto shown = canvas(160, 75);
  for (const Setup& setup : setups) {
    for (const auto& root : {whole, shown}) {
      auto label = add<Label>(root, setup.frame);
      label->setFont(Font::systemFont(24));
      label->setNumberOfLines(setup.lines);
      label->setLineBreakMode(setup.mode);
      label->setAdjustsFontSizeToFitWidth(true);
      label->setMinimumScaleFactor(0.25);
      label->setAttributedText(text);
      // root is a copy of the canvas pointer, so == tells the two canvases apart. Only the second
      // canvas's labels get their text replaced by the laid-out part.
      if (root == shown) {
        const LabelTextLayout layout = label->textLayout(CachedPangoTextMeasurer::shared());
        ASSERT_LT(layout.text.string().size(), middle.size());
        label->setAttributedText(layout.text);
      }
    }
  }
  const Image wholeImage = render(*whole, 2), shownImage = render(*shown, 2);
  for (int y = 0; y < wholeImage.pixelHeight(); ++y) {
    for (int x = 0; x < wholeImage.pixelWidth(); ++x) {
      // At scale 2, the two renders must match exactly, pixel for pixel, with no tolerance.
      ASSERT_EQ(wholeImage.pixelAt(x, y), shownImage.pixelAt(x, y)) << x << ", " << y;
    }
  }
}

TEST_F(RendererTest, ALabelRedrawnIsDrawnAlikeUntilTheFontsChange) {
  // Drawn again, a label looks the same; once the face it names is registered, it is drawn in it.
  const std::string name = "OtvMonoTest003";
  auto root = canvas(120, 30);
  auto label = add<Label>(root, Rect(5, 5, 110, 20));
  label->setText("iiiiiiii");
  label->setFont(Font(name, 14));
  // The face is not registered yet, so the first two renders use a fallback face and must agree
  // with each other.
  const Image first = render(*root), again = render(*root);
  auto bytes = otvtest::renamedFont(otvtest::liberationMonoBytes(), name, "OtvMonoFamily03");
  ASSERT_TRUE(bytes);
  // renamedFont gives the monospaced font bytes the label's face name, so that registering them
  // changes which face the label is drawn in.
  ASSERT_TRUE(FontManager::shared().registerFont(*bytes).ok());
  const Image registered = render(*root);
  // The monospaced face's i's reach further right than the fallback's narrow ones.
  const auto rightmostInk = [](const Image& image) {
    // Returns the largest x holding dark ink, or -1 when there is none. The check above that it is
    // greater than 0 rules out an empty first render.
    int rightmost = -1;
    for (int y = 0; y < image.pixelHeight(); ++y) {
      for (int x = 0; x < image.pixelWidth(); ++x) {
        if (image.pixelAt(x, y)->red < 128) rightmost = std::max(rightmost, x);
      }
    }
    return rightmost;
  };
  EXPECT_GT(rightmostInk(first), 0);
  EXPECT_EQ(rightmostInk(again), rightmostInk(first));
  // Eight monospaced i's must reach more than 20 pixels further right than the fallback's narrow
  // ones.
  EXPECT_GT(rightmostInk(registered), rightmostInk(first) + 20);
}

TEST_F(RendererTest, AWebViewShowsItsPagePictureOverItsBackgroundAndUnderItsSubviews) {
  auto root = canvas(100, 100);
  auto web = add<platform::web::FakeWebView>(root, Rect(10, 10, 80, 40));
  web->setBackgroundColor(Color::black());
  auto overlay = add<View>(web, Rect(0, 0, 10, 10));
  overlay->setBackgroundColor(Color(1, 0, 0, 1));
  EXPECT_EQ(*render(*root).pixelAt(50, 30), (Pixel{0, 0, 0, 255})) << "no picture yet: the background";
  // A 4 x 2 pixel page picture: green on top, blue below; it is stretched to the view's bounds.
  std::vector<double> locations = {0.5, 0.5};
  std::vector<Rgba> colors = {{0, 1, 0, 1}, {0, 0, 1, 1}};
  web->showPicture(*Image::verticalGradient(4, 2, locations, colors));
  auto image = render(*root);
  // Stretched to the view's 80 x 40 bounds at y 10..50, green covers y 10..30 and blue covers y
  // 30..50.
  EXPECT_PRED2(near, *image.pixelAt(50, 15), (Pixel{0, 255, 0, 255}));
  EXPECT_PRED2(near, *image.pixelAt(50, 45), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(*image.pixelAt(15, 15), (Pixel{255, 0, 0, 255})) << "subviews stay above the page";
  EXPECT_EQ(*image.pixelAt(5, 5), (Pixel{255, 255, 255, 255})) << "nothing outside the view";
}

TEST_F(RendererTest, VideoFramesAreDrawnAspectFitFromBgrxBuffers) {
  auto root = canvas(100, 100);
  auto video = add<VideoLayerView>(root, Rect(0, 0, 100, 100));
  video->setBackgroundColor(Color::black());
  // 16 x 9 frame: the left half blue, the right half red (BGRx bytes), rows padded to 80 bytes.
  std::vector<std::uint8_t> frame(80 * 9, 0xee);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 16; ++x) {
      std::uint8_t* p = &frame[y * 80 + x * 4];
      // In BGRx, byte 0 is blue and byte 2 is red.
      p[0] = x < 8 ? 255 : 0, p[1] = 0, p[2] = x < 8 ? 0 : 255;
    }
  }
  EXPECT_TRUE(video->pushFrame(16, 9, 80, frame.data()));
  auto image = render(*root);
  // Aspect fit scales 16 x 9 by 100 / 16 = 6.25, giving 100 x 56.25 centred at y 21.875..78.125. y
  // 10 therefore falls in the black letterbox.
  EXPECT_PRED2(near, *image.pixelAt(50, 10), (Pixel{0, 0, 0, 255})) << "letterbox above";
  EXPECT_PRED2(near, *image.pixelAt(10, 50), (Pixel{0, 0, 255, 255}));
  EXPECT_PRED2(near, *image.pixelAt(90, 50), (Pixel{255, 0, 0, 255}));
  EXPECT_TRUE(matchesGolden(image, "video"));

  // Refused frames keep the previous one.
  struct Bad {
    int width, height;
    std::size_t stride;
    const std::uint8_t* data;
  } refused[] = {{0, 9, 80, frame.data()},
                 {16, -1, 80, frame.data()},
                 {16, 9, 60, frame.data()},
                 {16, 9, 80, nullptr},
                 {VideoLayerView::kMaxFrameSide + 1, 1, 1 << 16, frame.data()}};
  for (const Bad& bad : refused) EXPECT_FALSE(video->pushFrame(bad.width, bad.height, bad.stride, bad.data));
  EXPECT_EQ(*render(*root).pixelAt(90, 50), (Pixel{255, 0, 0, 255}));
  video->clearFrame();
  // After clearFrame, the view's own black background shows again.
  EXPECT_EQ(*render(*root).pixelAt(90, 50), (Pixel{0, 0, 0, 255}));
}

TEST_F(RendererTest, WritesPngAndReportsFailure) {
  auto root = canvas(8, 8);
  Image image = render(*root);
  const std::string path = std::filesystem::temp_directory_path().string() + "/otv-render-test.png";
  // The file is read back with Cairo's own PNG loader to confirm the size, and is then removed so
  // that repeated runs start clean.
  EXPECT_TRUE(Renderer::writePng(image, path));
  cairo_surface_t* read = cairo_image_surface_create_from_png(path.c_str());
  EXPECT_EQ(cairo_image_surface_get_width(read), 8);
  cairo_surface_destroy(read);
  std::filesystem::remove(path);
  LogCapture log;
  EXPECT_FALSE(Renderer::writePng(image, "/nonexistent-dir/x.png"));
  // rfind with position 0 is a prefix test: the single captured line must start with this text.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("Renderer, writePng: can't write /nonexistent-dir/x.png", 0), 0u);
}

}  // namespace otvtest
