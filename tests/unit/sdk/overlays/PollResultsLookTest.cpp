#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "Extensions/Color+Extensions.h"
#include "Platform/Render/Renderer.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/TextMeasurer.h"
#include "unit/sdk/overlays/PollFixture.h"

namespace otvtest {
namespace {

using otv::OTVHeadToHeadPollOverlayView;
using platform::ui::Color;
using platform::ui::Image;
using platform::ui::Pixel;
using platform::ui::Rect;
using platform::ui::Rgba;
using Reply = platform::net::FakeHttpClient::Reply;

constexpr int kWidth = 960;
constexpr int kHeight = 540;

// A club's picture as the demo draws it, 400 x 200: a plain colour with a white square crest in
// the middle, its lettering box (kLettering, in the picture's pixels) inside it.
constexpr int kPictureWidth = 400;
constexpr int kPictureHeight = 200;
const Rect kCrest(160, 40, 80, 80);
const Rect kLettering(163, 56, 74, 45);

Image clubPicture(Rgba colour) {
  const std::array<double, 1> locations{0};
  const std::array<Rgba, 1> colours{colour};
  auto plain = Image::verticalGradient(kPictureWidth, kPictureHeight, locations, colours);
  EXPECT_TRUE(plain);
  if (!plain) return Image(nullptr);
  // Paint the crest onto a copy of the plain picture.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPictureWidth, kPictureHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_surface(cr, plain->surface(), 0, 0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, kCrest.minX(), kCrest.minY(), kCrest.width(), kCrest.height());
  cairo_fill(cr);
  cairo_destroy(cr);
  Image image(surface);
  cairo_surface_destroy(surface);
  return image;
}

// `rect` of `view`'s presentation (its bounds at the size on screen) in the root's coordinates.
Rect onScreen(const platform::ui::View& view, const platform::ui::View& root) {
  Rect frame = view.presentation().frame;
  double x = frame.minX(), y = frame.minY();
  for (auto up = view.superview(); up && up.get() != &root; up = up->superview()) {
    const Rect outer = up->presentation().frame;
    x += outer.minX() - up->bounds().minX();
    y += outer.minY() - up->bounds().minY();
  }
  return Rect(x, y, frame.width(), frame.height());
}

// Where the picture's pixel box `box` lands in `imageView`'s own coordinates at its size on screen.
Rect pictureBoxInView(const platform::ui::ImageView& imageView, const Rect& box) {
  const Rect shown(0, 0, imageView.presentation().frame.width(), imageView.presentation().frame.height());
  const Rect drawn = platform::ui::ImageView::imageRect(imageView.image()->size(), shown, imageView.contentMode());
  const double sx = drawn.width() / kPictureWidth, sy = drawn.height() / kPictureHeight;
  return Rect(drawn.minX() + box.minX() * sx, drawn.minY() + box.minY() * sy, box.width() * sx, box.height() * sy);
}

bool overlaps(const Rect& a, const Rect& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// WCAG relative luminance and contrast ratio.
double luminance(double r, double g, double b) {
  const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}
double contrast(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }
double luminance(const Pixel& p) { return luminance(p.red / 255.0, p.green / 255.0, p.blue / 255.0); }
double luminance(const Color& c) {
  const auto rgba = c.components();
  return rgba ? luminance(rgba->red, rgba->green, rgba->blue) : 0;
}

// The demo poll's colours by name ("panel", "title", "body", "button"), read from the record
// the demo backend writes (POLL_COLOURS in Demo/backend/demo_channel.py).
std::map<std::string, Color> demoPollColours() {
  const std::filesystem::path source = std::filesystem::path(OTV_DEMO_BACKEND).parent_path() / "demo_channel.py";
  std::ifstream in(source);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  const std::size_t start = all.find("POLL_COLOURS = {");
  std::map<std::string, Color> colours;
  if (start == std::string::npos) return colours;
  const std::string block = all.substr(start, all.find('}', start) - start);
  const std::regex entry("\"(\\w+)\":\\s*\"(#[0-9A-Fa-f]{6})\"");
  for (std::sregex_iterator it(block.begin(), block.end(), entry), end; it != end; ++it) {
    colours.emplace((*it)[1].str(), otv::colorFromHex((*it)[2].str()));
  }
  return colours;
}

// A poll with the demo's colours and place (Demo/backend/demo_channel.py) on a 960 x 540 player,
// the clubs' pictures delivered, rendered with the real fonts. OTV_POLL_LOOK_FRAMES=<folder>
// writes every frame a test draws into the folder, to look at.
class PollResultsLookTest : public PollFixture {
 protected:
  PollResultsLookTest() {
    container->setFrame(Rect(0, 0, kWidth, kHeight));
    container->setBackgroundColor(Color::white(0.35, 1));
  }

  std::shared_ptr<OTVHeadToHeadPollOverlayView> expandedPoll() {
    const auto colours = demoPollColours();
    EXPECT_EQ(colours.size(), 4u);
    const auto colour = [&colours](const char* name) -> std::optional<Color> {
      const auto found = colours.find(name);
      return found == colours.end() ? std::nullopt : std::optional<Color>(found->second);
    };
    auto styling = pollStyling({false, false, 0});
    styling.backgroundColor = colour("panel");
    styling.titleColor = colour("title");
    styling.bodyAndButtonColor = colour("body");
    styling.buttonsTintColor = colour("button");
    styling.buttonsBorderColor = colour("title");
    styling.buttonsTintOpacity = 100;
    styling.bodyAndButtonFamily = "Roboto Condensed";
    otv::OTVOverlay overlay = pollRecord(styling);
    auto& spot = (*overlay.data->hotspots)[0];
    spot.position = {62, 16};
    spot.size = {34, 0};
    auto view = makeView<OTVHeadToHeadPollOverlayView>(overlay);
    view->updateRect(container->bounds());
    view->start(0);
    view->voteButtonTapped();
    loop->advance(3.0);
    env.images().deliver(*view->option1()->imageView(), clubPicture({0.75, 0.09, 0.17, 1}));
    env.images().deliver(*view->option2()->imageView(), clubPicture({0.11, 0.31, 0.67, 1}));
    loop->runPending();
    return view;
  }

  Image render() {
    auto image = platform::render::Renderer::render(*container, kWidth, kHeight);
    EXPECT_TRUE(image);
    if (const char* folder = std::getenv("OTV_POLL_LOOK_FRAMES")) {
      platform::render::Renderer::writePng(*image, std::string(folder) + "/frame" + std::to_string(frames_++) + ".png");
    }
    return *image;
  }

 private:
  int frames_ = 0;
};

// Through the whole results animation the narrowing side shows its picture over its whole
// width (no black of the picture's own background), the crest keeps its square shape on both
// sides, and the winner's badge stays clear of the crest's lettering.
TEST_F(PollResultsLookTest, TheResultsAnimationShowsNoBlackNoSquashedCrestAndNoBadgeOnTheLettering) {
  platform::runtime::ScopedService realMeasurer(platform::ui::TextMeasurer::service(), nullptr);
  env.http().script(voteUrl("ch1"), Reply::hold());
  auto view = expandedPoll();
  view->option1()->voteTouched();
  for (int step = 1; step <= 25; ++step) {
    loop->advance(0.1);
    if (step == 12) {
      ASSERT_TRUE(env.http().completeHeld(voteUrl("ch1"), Reply::status(200, answer({124, 61}))));
      loop->runPending();
    }
    const std::string when = "at " + std::to_string(step * 0.1) + " s";
    const Image frame = render();

    // The losing side's picture: no pure black pixel inside its inner area.
    // The "OR" badge (filled with the panel's colour darkened, black here) shrinks away over it.
    const Rect loser = onScreen(*view->option2()->imageView(), *container);
    const Rect badge = onScreen(*view->optionsOrBackground(), *container);
    int black = 0;
    for (int y = int(std::ceil(loser.minY())) + 1; y < int(std::floor(loser.maxY())) - 1; ++y) {
      for (int x = int(std::ceil(loser.minX())) + 1; x < int(std::floor(loser.maxX())) - 1; ++x) {
        if (x >= badge.minX() - 1 && x <= badge.maxX() + 1 && y >= badge.minY() - 1 && y <= badge.maxY() + 1) continue;
        const Pixel p = *frame.pixelAt(x, y);
        if (p.red < 12 && p.green < 12 && p.blue < 12) ++black;
      }
    }
    EXPECT_EQ(black, 0) << when << ": black pixels on the losing side's picture " << loser.minX() << "," << loser.minY()
                        << " " << loser.width() << "x" << loser.height();

    // The crest on both sides: its white square is as wide as it is high, within two pixels.
    for (const auto& option : {view->option1(), view->option2()}) {
      const Rect crest = pictureBoxInView(*option->imageView(), kCrest);
      const Rect image = onScreen(*option->imageView(), *container);
      const int cx = int(image.minX() + crest.midX()), cy = int(image.minY() + crest.midY());
      const auto white = [&](int x, int y) {
        const std::optional<Pixel> p = frame.pixelAt(x, y);
        return p && p->red > 200 && p->green > 200 && p->blue > 200;
      };
      int left = cx, right = cx, top = cy, bottom = cy;
      while (white(left - 1, cy)) --left;
      while (white(right + 1, cy)) ++right;
      while (white(cx, top - 1)) --top;
      while (white(cx, bottom + 1)) ++bottom;
      const int wide = right - left + 1, high = bottom - top + 1;
      EXPECT_GT(high, 10) << when;
      EXPECT_NEAR(wide, high, 2) << when << (option->isLeft() ? " left" : " right") << " crest";
    }

    // The winner's badge, where it is on screen now, does not reach the lettering.
    const auto& winner = view->option1();
    const Rect lettering = pictureBoxInView(*winner->imageView(), kLettering);
    const Rect imageFrame = winner->imageView()->presentation().frame;
    const Rect letteringInOption(imageFrame.minX() + lettering.minX(), imageFrame.minY() + lettering.minY(),
                                 lettering.width(), lettering.height());
    EXPECT_FALSE(overlaps(winner->voteCheckImageView()->presentation().frame, letteringInOption)) << when;
  }
}

// "OR" stands out from its badge for a viewer of a 960 x 540 player: its colour and the badge's
// fill, and the brightest pixel of its lettering and the fill, have a contrast ratio of at least
// 4.5 : 1, and the lettering is drawn large enough to read.
TEST_F(PollResultsLookTest, TheOrBadgeIsLegibleOnASmallPlayer) {
  platform::runtime::ScopedService realMeasurer(platform::ui::TextMeasurer::service(), nullptr);
  auto view = expandedPoll();
  const Image frame = render();
  const Color fill = *view->optionsOrBackground()->backgroundColor();
  const Color text = view->optionsOrLabel()->textColor();
  EXPECT_GE(contrast(luminance(text), luminance(fill)), 4.5);

  const Rect label = onScreen(*view->optionsOrLabel(), *container);
  double brightest = 0;
  for (int y = int(label.minY()); y < int(label.maxY()); ++y) {
    for (int x = int(label.minX()); x < int(label.maxX()); ++x)
      brightest = std::max(brightest, luminance(*frame.pixelAt(x, y)));
  }
  EXPECT_GE(contrast(brightest, luminance(fill)), 4.5);
  // The lettering's height on screen: the rows that hold any of it (at half its badge's side it
  // was 8 pixels).
  int rows = 0;
  for (int y = int(label.minY()); y < int(label.maxY()); ++y) {
    bool inked = false;
    for (int x = int(label.minX()); x < int(label.maxX()) && !inked; ++x) {
      inked = contrast(luminance(*frame.pixelAt(x, y)), luminance(fill)) >= 3;
    }
    rows += inked;
  }
  EXPECT_GE(rows, 12);
}

// The demo poll's colours keep every text at a contrast ratio of at least 4.5 : 1 to what is
// behind it, the fills the poll view derives from them included.
TEST(DemoPollColoursTest, EveryTextStandsOutFromWhatIsBehindIt) {
  const auto colours = demoPollColours();
  ASSERT_EQ(colours.size(), 4u);
  const Color panel = colours.at("panel"), title = colours.at("title"), body = colours.at("body"),
              button = colours.at("button");
  struct Case {
    const char* text;
    Color ink;
    Color behind;
  };
  const Case cases[] = {
      {"title and leading result on the panel", title, panel},
      {"other result (white) on the panel", Color::white(), panel},
      {"VOTE NOW and VOTE on the buttons", body, button},
      {"OR on its badge", body, *otv::changeBrightness(panel, -0.2)},
  };
  for (const Case& c : cases) EXPECT_GE(contrast(luminance(c.ink), luminance(c.behind)), 4.5) << c.text;
}

}  // namespace
}  // namespace otvtest
