#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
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
#include <utility>
#include <vector>

#include "Extensions/Color+Extensions.h"
#include "Pictures.h"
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
using Reply = platform::net::FakeHttpClient::Reply;

constexpr int kWidth = 960;
constexpr int kHeight = 540;

// One of the tables of texts ("name": "text") in the demo backend's poll record
// (Demo/backend/demo_channel.py), e.g. POLL_COLOURS.
std::map<std::string, std::string> demoRecordTable(const std::string& table) {
  const std::filesystem::path source = std::filesystem::path(OTV_DEMO_BACKEND).parent_path() / "demo_channel.py";
  std::ifstream in(source);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  const std::size_t start = all.find(table + " = {");
  std::map<std::string, std::string> entries;
  if (start == std::string::npos) return entries;
  const std::string block = all.substr(start, all.find('}', start) - start);
  const std::regex entry("\"(\\w+)\":\\s*\"([^\"]*)\"");
  for (std::sregex_iterator it(block.begin(), block.end(), entry), end; it != end; ++it) {
    entries.emplace((*it)[1].str(), (*it)[2].str());
  }
  return entries;
}

// The demo poll's colours by name ("panel", "title", "body", "button").
std::map<std::string, Color> demoPollColours() {
  std::map<std::string, Color> colours;
  for (const auto& [name, hex] : demoRecordTable("POLL_COLOURS")) colours.emplace(name, otv::colorFromHex(hex));
  return colours;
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

Image clubPicture(demo::Club club) {
  cairo_surface_t* surface = demo::drawClub(club);
  Image image(surface);
  cairo_surface_destroy(surface);
  return image;
}

// `view`'s presentation (its bounds at the size on screen now) in the root's coordinates.
Rect onScreen(const platform::ui::View& view, const platform::ui::View& root) {
  const Rect frame = view.presentation().frame;
  double x = frame.minX(), y = frame.minY();
  for (auto up = view.superview(); up && up.get() != &root; up = up->superview()) {
    const Rect outer = up->presentation().frame;
    x += outer.minX() - up->bounds().minX();
    y += outer.minY() - up->bounds().minY();
  }
  return Rect(x, y, frame.width(), frame.height());
}

// Where the box `box` of the club's picture lands in the root's coordinates, the picture drawn
// into `imageView` at its size on screen now.
Rect pictureBoxOnScreen(const platform::ui::ImageView& imageView, const demo::PictureBox& box,
                        const platform::ui::View& root) {
  const Rect shown = onScreen(imageView, root);
  const Rect drawn = platform::ui::ImageView::imageRect(
      imageView.image()->size(), Rect(0, 0, shown.width(), shown.height()), imageView.contentMode());
  const double sx = drawn.width() / demo::kClubPictureWidth, sy = drawn.height() / demo::kClubPictureHeight;
  return Rect(shown.minX() + drawn.minX() + box.x * sx, shown.minY() + drawn.minY() + box.y * sy, box.width * sx,
              box.height * sy);
}

// The bounding box of the white pixels connected to the one at a tenth of `box`'s width and height
// from its top-left corner, within `box` widened by a few pixels: the inside of a crest's shield.
Rect whiteRegion(const Image& image, const Rect& box) {
  const int x0 = std::max(0, int(box.minX()) - 3), y0 = std::max(0, int(box.minY()) - 3);
  const int x1 = std::min(image.pixelWidth(), int(box.maxX()) + 3),
            y1 = std::min(image.pixelHeight(), int(box.maxY()) + 3);
  const auto white = [&](int x, int y) {
    const std::optional<Pixel> p = image.pixelAt(x, y);
    return p && p->red > 200 && p->green > 200 && p->blue > 200;
  };
  std::vector<bool> seen(std::size_t(std::max(0, x1 - x0) * std::max(0, y1 - y0)), false);
  std::vector<std::pair<int, int>> todo{{int(box.minX() + box.width() / 10), int(box.minY() + box.height() / 10)}};
  int left = x1, right = x0 - 1, top = y1, bottom = y0 - 1;
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    if (x < x0 || x >= x1 || y < y0 || y >= y1) continue;
    const std::size_t at = std::size_t((y - y0) * (x1 - x0) + (x - x0));
    if (seen[at] || !white(x, y)) continue;
    seen[at] = true;
    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    todo.insert(todo.end(), {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}});
  }
  return Rect(left, top, std::max(0, right - left + 1), std::max(0, bottom - top + 1));
}

bool overlaps(const Rect& a, const Rect& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// The demo's poll as its backend writes it (colours, fonts, place: Demo/backend/demo_channel.py) on
// a 960 x 540 player over a mid-grey picture, the clubs' pictures as the demo draws them,
// rendered with the real fonts. OTV_POLL_LOOK_FRAMES=<folder> writes every frame a test draws
// into the folder, to look at.
class PollLookTest : public PollFixture {
 protected:
  PollLookTest() {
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
    const auto fonts = demoRecordTable("POLL_FONTS");
    EXPECT_EQ(fonts.size(), 2u);
    auto styling = pollStyling({false, false, 0});
    styling.backgroundColor = colour("panel");
    styling.titleColor = colour("title");
    styling.bodyAndButtonColor = colour("body");
    styling.buttonsTintColor = colour("button");
    styling.buttonsBorderColor = colour("title");
    styling.buttonsTintOpacity = 100;
    if (fonts.contains("body")) styling.bodyAndButtonFamily = fonts.at("body");
    if (fonts.contains("title")) styling.titleFamily = fonts.at("title");
    otv::OTVOverlay overlay = pollRecord(styling);
    auto& spot = (*overlay.data->hotspots)[0];
    spot.position = {62, 16};
    spot.size = {34, 0};
    auto view = makeView<OTVHeadToHeadPollOverlayView>(overlay);
    view->updateRect(container->bounds());
    view->start(0);
    view->voteButtonTapped();
    loop->advance(3.0);
    env.images().deliver(*view->option1()->imageView(), clubPicture(demo::Club::home));
    env.images().deliver(*view->option2()->imageView(), clubPicture(demo::Club::away));
    loop->runPending();
    return view;
  }

  Image render() {
    auto image = platform::render::Renderer::render(*container, kWidth, kHeight);
    EXPECT_TRUE(image);
    if (const char* folder = std::getenv("OTV_POLL_LOOK_FRAMES")) {
      platform::render::Renderer::writePng(*image, std::string(folder) + "/" +
                                                       testing::UnitTest::GetInstance()->current_test_info()->name() +
                                                       "-" + std::to_string(frames_++) + ".png");
    }
    return *image;
  }

  /// The white inside of the crest's shield in `option`'s picture as drawn on `frame`, in pixels.
  Rect crestOnScreen(const Image& frame, const otv::OTVHeadToHeadPollOverlayOptionView& option, demo::Club club) {
    const Rect shield = pictureBoxOnScreen(*option.imageView(), demo::crest(club), *container);
    return whiteRegion(frame, shield);
  }

 private:
  int frames_ = 0;
};

// The vote frame: both crests show in the shape they were drawn in, and "OR" reads on its disc
// between them: its lettering stands out from the disc's fill by at least 4.5 : 1, and the disc is
// a colour of its own, not a black hole between the clubs.
TEST_F(PollLookTest, TheVoteFrameShowsTheCrestsUndistortedAndAReadableOr) {
  platform::runtime::ScopedService realMeasurer(platform::ui::TextMeasurer::service(), nullptr);
  auto view = expandedPoll();
  const Image frame = render();

  for (const auto& [option, club] :
       {std::pair{view->option1(), demo::Club::home}, {view->option2(), demo::Club::away}}) {
    const demo::PictureBox box = demo::crest(club);
    const Rect drawn = whiteRegion(clubPicture(club), Rect(box.x, box.y, box.width, box.height));
    const Rect shown = crestOnScreen(frame, *option, club);
    EXPECT_GT(shown.height(), 30);
    // As wide for its height as drawn, within a pixel or so of the shown size either way.
    EXPECT_NEAR(shown.width() / shown.height(), drawn.width() / drawn.height(), 2.5 / shown.height())
        << (option->isLeft() ? "left" : "right") << " crest " << shown.width() << " x " << shown.height() << ", drawn "
        << drawn.width() << " x " << drawn.height();
  }

  const Color fill = *view->optionsOrBackground()->backgroundColor();
  const Color text = view->optionsOrLabel()->textColor();
  EXPECT_GE(contrast(luminance(text), luminance(fill)), 4.5);
  const auto rgba = fill.components();
  ASSERT_TRUE(rgba);
  EXPECT_GE(std::max({rgba->red, rgba->green, rgba->blue}), 0.25) << "the disc has a colour, not black";

  const Rect label = onScreen(*view->optionsOrLabel(), *container);
  double brightest = 0;
  int rows = 0;
  for (int y = int(label.minY()) - 2; y < int(label.maxY()) + 2; ++y) {
    bool inked = false;
    for (int x = int(label.minX()); x < int(label.maxX()); ++x) {
      const double l = luminance(*frame.pixelAt(x, y));
      brightest = std::max(brightest, l);
      inked = inked || contrast(l, luminance(fill)) >= 3;
    }
    rows += inked;
  }
  EXPECT_GE(contrast(brightest, luminance(fill)), 4.5);
  // The lettering's height on screen: the rows that hold any of it.
  EXPECT_GE(rows, 8) << "the lettering's height in pixels";
}

// Through the whole results animation the narrowing side shows its picture over its whole width
// (no black of the picture's own background), and the winner's check badge, where it is on screen
// now, stays clear of the crest's initials.
TEST_F(PollLookTest, TheResultsAnimationShowsNoBlackAndNoBadgeOnTheLettering) {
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

    // The losing side's picture: no pure black pixel inside its inner area. The "OR" disc shrinks
    // away over it.
    const Rect loser = onScreen(*view->option2()->imageView(), *container);
    const Rect disc = onScreen(*view->optionsOrBackground(), *container);
    int black = 0;
    for (int y = int(std::ceil(loser.minY())) + 1; y < int(std::floor(loser.maxY())) - 1; ++y) {
      for (int x = int(std::ceil(loser.minX())) + 1; x < int(std::floor(loser.maxX())) - 1; ++x) {
        if (x >= disc.minX() - 1 && x <= disc.maxX() + 1 && y >= disc.minY() - 1 && y <= disc.maxY() + 1) continue;
        const Pixel p = *frame.pixelAt(x, y);
        if (p.red < 12 && p.green < 12 && p.blue < 12) ++black;
      }
    }
    EXPECT_EQ(black, 0) << when << ": black pixels on the losing side's picture " << loser.minX() << "," << loser.minY()
                        << " " << loser.width() << "x" << loser.height();

    const auto& winner = view->option1();
    const Rect lettering = pictureBoxOnScreen(*winner->imageView(), demo::crestLettering(demo::Club::home), *container);
    EXPECT_FALSE(overlaps(onScreen(*winner->voteCheckImageView(), *container), lettering)) << when;
  }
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
      {"OR on its disc", body, *otv::changeBrightness(panel, -0.2)},
  };
  for (const Case& c : cases) EXPECT_GE(contrast(luminance(c.ink), luminance(c.behind)), 4.5) << c.text;
}

}  // namespace
}  // namespace otvtest
