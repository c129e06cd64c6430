#include "MatchScene.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Palette.h"
#include "Text.h"

namespace demo {

namespace {

using palette::Rgb;
using Align = TextStyle::Align;

// The pitch in metres: x along it from the left goal line, y across it from the far touchline.
constexpr double kLength = 105;
constexpr double kDepth = 68;

// The main camera stands back from the near touchline; a point of the ground at distance d from
// it is drawn at height kHorizon + kGround / d, and a metre there spans kFocal / d pixels.
constexpr double kNearDistance = 30;
constexpr double kFocal = 600;
constexpr double kGround = 16000;
constexpr double kHorizon = -13.3;
constexpr double kCentreX = MatchScene::kWidth / 2.0;

// The advertising boards behind the far touchline, and the stands above them.
constexpr double kBoardsY = -3.5;
constexpr double kBoardsHeight = 1.6;
constexpr double kStandsDistance = 110;
constexpr double kStripFrom = -62;  // metres of the stands' strip, left end
constexpr double kStripTo = 167;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGold{255, 198, 41};
constexpr Rgb kGrassLight{54, 138, 60};
constexpr Rgb kGrassDark{44, 122, 52};

// The score and the match minute the loop starts at.
constexpr const char* kHome = "RIV";
constexpr const char* kAway = "HBU";
constexpr const char* kScore = "1 \u2013 0";
constexpr int kClockStartSeconds = 23 * 60;

double distanceTo(double y) { return kNearDistance + (kDepth - y); }
double screenY(double y) { return kHorizon + kGround / distanceTo(y); }
double metre(double y) { return kFocal / distanceTo(y); }
double screenX(double x, double y, double cameraX) { return kCentreX + (x - cameraX) * metre(y); }

void setColour(cairo_t* cr, Rgb colour, double alpha = 1.0) {
  cairo_set_source_rgba(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, alpha);
}

double smooth(double w) { return w * w * (3 - 2 * w); }

// A small deterministic random source, so every build draws the same match.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed) {}
  double next() {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) / 16777216.0;
  }
  double between(double low, double high) { return low + (high - low) * next(); }

 private:
  std::uint32_t state_;
};

// The crowd in the stands, drawn once as a strip the camera pans over.
cairo_surface_t* drawStandsStrip() {
  const double perMetre = kFocal / kStandsDistance;
  const int width = static_cast<int>(std::ceil((kStripTo - kStripFrom) * perMetre));
  const int height = static_cast<int>(std::ceil(screenY(kBoardsY) - kBoardsHeight * metre(kBoardsY))) + 2;
  cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(strip);
  setColour(cr, Rgb{58, 54, 50});
  cairo_paint(cr);
  // Shadow under the roof.
  cairo_pattern_t* roof = cairo_pattern_create_linear(0, 0, 0, height * 0.45);
  cairo_pattern_add_color_stop_rgba(roof, 0, 0, 0, 0, 0.75);
  cairo_pattern_add_color_stop_rgba(roof, 1, 0, 0, 0, 0);
  cairo_set_source(cr, roof);
  cairo_paint(cr);
  cairo_pattern_destroy(roof);

  Random random(7);
  const Rgb shirts[] = {palette::kHomeShirt, palette::kHomeShirt, palette::kHomeShirt, palette::kAwayShirt,
                        Rgb{236, 236, 232},  Rgb{34, 34, 36},     Rgb{150, 146, 140},  Rgb{186, 170, 120}};
  const Rgb skins[] = {Rgb{232, 190, 160}, Rgb{198, 150, 110}, Rgb{140, 96, 70}, Rgb{92, 62, 46}};
  for (double row = 8; row < height - 4; row += 6.5) {
    setColour(cr, Rgb{44, 42, 40});
    cairo_rectangle(cr, 0, row + 4.5, width, 1);
    cairo_fill(cr);
    for (double x = random.between(0, 3); x < width; x += random.between(3.6, 5.2)) {
      if (random.next() < 0.07) continue;  // an empty seat
      setColour(cr, shirts[static_cast<int>(random.next() * 8)]);
      cairo_rectangle(cr, x, row + 2, 3.2, 3);
      cairo_fill(cr);
      setColour(cr, skins[static_cast<int>(random.next() * 4)]);
      cairo_rectangle(cr, x + 0.7, row, 1.9, 2);
      cairo_fill(cr);
    }
  }
  cairo_destroy(cr);
  return strip;
}

void pitchLine(cairo_t* cr, double cameraX, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, screenX(x0, y0, cameraX), screenY(y0));
  cairo_line_to(cr, screenX(x1, y1, cameraX), screenY(y1));
}

void pitchArc(cairo_t* cr, double cameraX, double cx, double cy, double radius, double from, double to) {
  const int steps = 48;
  for (int i = 0; i <= steps; ++i) {
    const double angle = from + (to - from) * i / steps;
    const double x = cx + radius * std::cos(angle);
    const double y = cy + radius * std::sin(angle);
    if (i == 0) {
      cairo_move_to(cr, screenX(x, y, cameraX), screenY(y));
    } else {
      cairo_line_to(cr, screenX(x, y, cameraX), screenY(y));
    }
  }
}

}  // namespace

MatchScene::MatchScene(double loopSeconds) : loopSeconds_(loopSeconds) {
  // The formation: a goalkeeper, four defenders, four midfielders and two forwards; the home
  // side plays towards the right-hand goal.
  const Point shape[] = {{5, 34},  {24, 10}, {22, 26}, {22, 42}, {24, 58}, {40, 12},
                         {38, 28}, {38, 40}, {40, 56}, {50, 27}, {49, 43}};
  Random random(11);
  for (const bool home : {true, false}) {
    for (std::size_t i = 0; i < std::size(shape); ++i) {
      const Point at = home ? shape[i] : Point{kLength - shape[i].x - 2, kDepth - shape[i].y};
      players_.push_back(Player{at, home, i == 0, random.between(0, 2 * M_PI)});
    }
  }

  // The play: the ball passed around, mostly forwards for the side that has it, now and then won
  // by the other side; it ends where it began.
  bool home = true;
  Point at{52.5, 34};
  double t = 0;
  while (t < loopSeconds_ - 2.2) {
    touches_.push_back(Touch{t, at, home});
    if (random.next() < 0.18) home = !home;
    const double forward = home ? 1 : -1;
    const double length = random.between(8, 24);
    const double angle = random.between(-1.3, 1.3);
    at.x = std::clamp(at.x + forward * length * std::cos(angle), 14.0, kLength - 14);
    at.y = std::clamp(at.y + length * std::sin(angle), 6.0, kDepth - 6);
    t += random.between(1.3, 2.4);
  }
  touches_.push_back(Touch{loopSeconds_, touches_.front().at, touches_.front().home});

  // Who has the ball at each touch: the nearest player of that side.
  for (const Touch& touch : touches_) {
    std::size_t nearest = 0;
    double best = 1e9;
    for (std::size_t i = 0; i < players_.size(); ++i) {
      if (players_[i].home != touch.home || players_[i].keeper) continue;
      const Point p = player(players_[i], players_.size(), touch.seconds, touch.at);
      const double d = std::hypot(p.x - touch.at.x, p.y - touch.at.y);
      if (d < best) best = d, nearest = i;
    }
    carriers_.push_back(nearest);
  }
  stands_ = drawStandsStrip();
}

MatchScene::~MatchScene() { cairo_surface_destroy(stands_); }

MatchScene::Point MatchScene::ball(double seconds, double* height) const {
  seconds = std::fmod(seconds, loopSeconds_);
  if (seconds < 0) seconds += loopSeconds_;
  std::size_t i = 0;
  while (i + 2 < touches_.size() && touches_[i + 1].seconds <= seconds) ++i;
  const Touch& from = touches_[i];
  const Touch& to = touches_[i + 1];
  const double u = std::clamp((seconds - from.seconds) / (to.seconds - from.seconds), 0.0, 1.0);
  const double eased = 1 - (1 - u) * (1 - u);  // a pass slows down as it rolls
  const double length = std::hypot(to.at.x - from.at.x, to.at.y - from.at.y);
  if (height) *height = 4 * std::max(0.0, (length - 18) * 0.22) * u * (1 - u);
  return Point{from.at.x + (to.at.x - from.at.x) * eased, from.at.y + (to.at.y - from.at.y) * eased};
}

double MatchScene::camera(double seconds) const {
  // The camera follows the ball's average over a few seconds, so it pans smoothly.
  double sum = 0;
  int count = 0;
  for (double dt = -2.5; dt <= 2.5; dt += 0.25, ++count) sum += ball(seconds + dt, nullptr).x;
  return std::clamp(sum / count, 30.0, kLength - 30);
}

MatchScene::Point MatchScene::player(const Player& player, std::size_t index, double seconds, Point ball) const {
  const double follow = player.keeper ? 0.12 : 0.5;
  Point at{player.base.x + follow * (ball.x - kLength / 2) + 1.6 * std::sin(seconds * 0.7 + player.phase),
           player.base.y + (player.keeper ? 0.15 : 0.3) * (ball.y - kDepth / 2) +
               1.2 * std::cos(seconds * 0.5 + player.phase * 1.3)};
  // The player who has the ball at a touch runs onto it.
  for (std::size_t j = 0; j < touches_.size() && index < players_.size(); ++j) {
    if (carriers_[j] != index) continue;
    for (const double shift : {0.0, loopSeconds_, -loopSeconds_}) {
      const double apart = std::abs(seconds - touches_[j].seconds - shift);
      if (apart >= 1.2) continue;
      const double w = smooth(1 - apart / 1.2);
      const Point target{touches_[j].at.x + (player.home ? -0.7 : 0.7), touches_[j].at.y - 0.3};
      at = Point{at.x + (target.x - at.x) * w, at.y + (target.y - at.y) * w};
    }
  }
  return Point{std::clamp(at.x, -2.0, kLength + 2), std::clamp(at.y, 1.0, kDepth - 1)};
}

void MatchScene::drawStands(cairo_t* cr, double cameraX) const {
  const double perMetre = kFocal / kStandsDistance;
  cairo_set_source_surface(cr, stands_, kCentreX - (cameraX - kStripFrom) * perMetre, 0);
  cairo_paint(cr);

  // The boards: the channel's and the clubs' names on dark panels, lit.
  const double bottom = screenY(kBoardsY);
  const double top = bottom - kBoardsHeight * metre(kBoardsY);
  const char* names[] = {"ORVANE SPORTS", "RIVERSIDE FC", "HARBOUR UNITED", "MATCHDAY 12"};
  const double panel = 14;
  for (int i = 0; i * panel + kStripFrom < kStripTo; ++i) {
    const double x0 = screenX(kStripFrom + i * panel, kBoardsY, cameraX);
    const double x1 = screenX(kStripFrom + (i + 1) * panel, kBoardsY, cameraX);
    if (x1 < 0 || x0 > kWidth) continue;
    setColour(cr, Rgb{16, 16, 20});
    cairo_rectangle(cr, x0, top, x1 - x0, bottom - top);
    cairo_fill(cr);
    drawText(cr, names[i % 4], {"Roboto Condensed Bold", i % 2 ? kGold : kWhite, 0.95, Align::centre}, x0 + 4, top + 1,
             x1 - x0 - 8, bottom - top - 2);
  }
}

void MatchScene::drawPitch(cairo_t* cr, double cameraX) const {
  const double nearY = kDepth + 8;
  setColour(cr, kGrassDark);
  cairo_rectangle(cr, 0, screenY(kBoardsY), kWidth, kHeight);
  cairo_fill(cr);
  // Mowing stripes across the whole grass.
  const double stripe = kLength / 18;
  for (int i = -2; i < 20; i += 2) {
    const double x0 = i * stripe;
    const double x1 = x0 + stripe;
    setColour(cr, kGrassLight);
    cairo_move_to(cr, screenX(x0, kBoardsY, cameraX), screenY(kBoardsY));
    cairo_line_to(cr, screenX(x1, kBoardsY, cameraX), screenY(kBoardsY));
    cairo_line_to(cr, screenX(x1, nearY, cameraX), screenY(nearY));
    cairo_line_to(cr, screenX(x0, nearY, cameraX), screenY(nearY));
    cairo_close_path(cr);
    cairo_fill(cr);
  }

  setColour(cr, kWhite, 0.88);
  cairo_set_line_width(cr, 1.8);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Touchlines, goal lines and the halfway line.
  pitchLine(cr, cameraX, 0, 0, kLength, 0);
  pitchLine(cr, cameraX, 0, kDepth, kLength, kDepth);
  pitchLine(cr, cameraX, 0, 0, 0, kDepth);
  pitchLine(cr, cameraX, kLength, 0, kLength, kDepth);
  pitchLine(cr, cameraX, kLength / 2, 0, kLength / 2, kDepth);
  cairo_stroke(cr);
  pitchArc(cr, cameraX, kLength / 2, kDepth / 2, 9.15, 0, 2 * M_PI);
  cairo_stroke(cr);
  for (const bool left : {true, false}) {
    const double goal = left ? 0 : kLength;
    const double inward = left ? 1 : -1;
    // Penalty area, goal area and the arc outside the penalty area.
    pitchLine(cr, cameraX, goal, 13.84, goal + inward * 16.5, 13.84);
    pitchLine(cr, cameraX, goal + inward * 16.5, 13.84, goal + inward * 16.5, 54.16);
    pitchLine(cr, cameraX, goal + inward * 16.5, 54.16, goal, 54.16);
    pitchLine(cr, cameraX, goal, 24.84, goal + inward * 5.5, 24.84);
    pitchLine(cr, cameraX, goal + inward * 5.5, 24.84, goal + inward * 5.5, 43.16);
    pitchLine(cr, cameraX, goal + inward * 5.5, 43.16, goal, 43.16);
    cairo_stroke(cr);
    const double spot = goal + inward * 11;
    const double reach = std::acos(5.5 / 9.15);
    if (left) {
      pitchArc(cr, cameraX, spot, kDepth / 2, 9.15, -reach, reach);
    } else {
      pitchArc(cr, cameraX, spot, kDepth / 2, 9.15, M_PI - reach, M_PI + reach);
    }
    cairo_stroke(cr);
    // The goal: posts and crossbar, with the net behind.
    const double x = screenX(goal, kDepth / 2, cameraX);
    const double farPost = screenY(30.34), nearPost = screenY(37.66);
    const double tall = 2.44 * metre(kDepth / 2);
    const double back = 2 * metre(kDepth / 2) * -inward;
    setColour(cr, Rgb{220, 220, 220}, 0.5);
    cairo_set_line_width(cr, 1);
    for (int n = 0; n <= 6; ++n) {
      const double y = farPost + (nearPost - farPost) * n / 6;
      cairo_move_to(cr, x, y - tall);
      cairo_line_to(cr, x + back, y - tall * 0.4);
    }
    cairo_stroke(cr);
    setColour(cr, kWhite);
    cairo_set_line_width(cr, 2.4);
    cairo_move_to(cr, x, farPost);
    cairo_line_to(cr, x, farPost - tall);
    cairo_line_to(cr, x, nearPost - tall);
    cairo_line_to(cr, x, nearPost);
    cairo_stroke(cr);
    setColour(cr, kWhite, 0.88);
    cairo_set_line_width(cr, 1.8);
  }
}

void MatchScene::drawPlayer(cairo_t* cr, double cameraX, Point at, const Player& player, double seconds) const {
  const double m = metre(at.y);
  const double x = screenX(at.x, at.y, cameraX);
  const double y = screenY(at.y);
  const double h = 1.85 * m;
  const Rgb shirt = player.keeper ? (player.home ? Rgb{214, 226, 40} : Rgb{60, 60, 66})
                                  : (player.home ? palette::kHomeShirt : palette::kAwayShirt);
  const Rgb shorts = player.home ? kWhite : Rgb{20, 34, 90};

  cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
  cairo_save(cr);
  cairo_translate(cr, x + 0.3 * m, y);
  cairo_scale(cr, 0.55 * m, 0.16 * m);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_fill(cr);

  const double stride = std::sin(seconds * 9 + player.phase) * 0.22 * m;
  setColour(cr, shirt);  // socks
  cairo_set_line_width(cr, 0.22 * m);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, x - 0.12 * m + stride, y);
  cairo_line_to(cr, x - 0.1 * m, y - 0.48 * h);
  cairo_move_to(cr, x + 0.12 * m - stride, y);
  cairo_line_to(cr, x + 0.1 * m, y - 0.48 * h);
  cairo_stroke(cr);
  setColour(cr, shorts);
  cairo_rectangle(cr, x - 0.25 * m, y - 0.6 * h, 0.5 * m, 0.14 * h);
  cairo_fill(cr);
  setColour(cr, shirt);
  cairo_rectangle(cr, x - 0.27 * m, y - 0.88 * h, 0.54 * m, 0.3 * h);
  cairo_fill(cr);
  setColour(cr, Rgb{206, 160, 124});
  cairo_arc(cr, x, y - 0.94 * h, 0.075 * h, 0, 2 * M_PI);
  cairo_fill(cr);
}

void MatchScene::drawBall(cairo_t* cr, double cameraX, Point at, double height) const {
  const double m = metre(at.y);
  const double x = screenX(at.x, at.y, cameraX);
  const double y = screenY(at.y);
  const double radius = std::max(1.8, 0.2 * m);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_arc(cr, x + height * 0.2 * m, y, radius, 0, 2 * M_PI);
  cairo_fill(cr);
  setColour(cr, kWhite);
  cairo_arc(cr, x, y - radius - height * m, radius, 0, 2 * M_PI);
  cairo_fill(cr);
}

void MatchScene::drawScoreBug(cairo_t* cr, double seconds) const {
  const double top = 18, height = 32;
  struct Cell {
    double width;
    Rgb background;
    const char* text;
    Rgb colour;
  };
  char clock[16];
  const int shown = kClockStartSeconds + static_cast<int>(seconds);
  std::snprintf(clock, sizeof clock, "%02d:%02d", shown / 60 % 100, shown % 60);
  const Cell cells[] = {{64, palette::kHomeShirt, kHome, kWhite},
                        {76, Rgb{18, 18, 24}, kScore, kWhite},
                        {64, palette::kAwayShirt, kAway, kWhite},
                        {78, Rgb{44, 44, 52}, clock, kGold}};
  double x = 22;
  for (const Cell& cell : cells) {
    setColour(cr, cell.background);
    cairo_rectangle(cr, x, top, cell.width, height);
    cairo_fill(cr);
    drawText(cr, cell.text, {"Roboto Condensed Bold", cell.colour, 1.0, Align::centre}, x + 4, top + 4, cell.width - 8,
             height - 8);
    x += cell.width;
  }
  // "LIVE", with a blinking dot.
  x += 8;
  setColour(cr, Rgb{214, 30, 40});
  cairo_rectangle(cr, x, top, 72, height);
  cairo_fill(cr);
  if (std::fmod(seconds, 1.0) < 0.6) {
    setColour(cr, kWhite);
    cairo_arc(cr, x + 14, top + height / 2, 4.5, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  drawText(cr, "LIVE", {"Roboto Condensed Bold", kWhite}, x + 24, top + 5, 44, height - 10);
}

void MatchScene::draw(cairo_t* cr, double seconds) const {
  const double cameraX = camera(seconds);
  double height = 0;
  const Point ballAt = ball(seconds, &height);
  drawStands(cr, cameraX);
  drawPitch(cr, cameraX);

  // Far things first, so nearer players stand in front.
  struct Figure {
    double depth;
    std::size_t index;  // players_.size() for the ball
    Point at;
  };
  std::vector<Figure> figures;
  const double loopTime = std::fmod(seconds, loopSeconds_);
  for (std::size_t i = 0; i < players_.size(); ++i) {
    const Point at = player(players_[i], i, loopTime, ballAt);
    figures.push_back({at.y, i, at});
  }
  figures.push_back({ballAt.y + 0.01, players_.size(), ballAt});
  std::sort(figures.begin(), figures.end(), [](const Figure& a, const Figure& b) { return a.depth < b.depth; });
  for (const Figure& figure : figures) {
    if (figure.index == players_.size()) {
      drawBall(cr, cameraX, figure.at, height);
    } else {
      drawPlayer(cr, cameraX, figure.at, players_[figure.index], seconds);
    }
  }
  drawScoreBug(cr, seconds);
}

}  // namespace demo
