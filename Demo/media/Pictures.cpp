#include "Pictures.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "Palette.h"
#include "Text.h"

namespace demo {

namespace {

using palette::Rgb;
using Painter = std::function<void(cairo_t*, double width, double height)>;
using Align = TextStyle::Align;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kInk{26, 18, 10};
constexpr Rgb kGold{255, 198, 41};
constexpr Rgb kNight{14, 20, 38};

void setColour(cairo_t* cr, Rgb colour, double alpha = 1.0) {
  cairo_set_source_rgba(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, alpha);
}

void roundedRectangle(cairo_t* cr, double x, double y, double width, double height, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

bool writePicture(const std::string& folder, const char* name, int width, int height, const Painter& paint) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  paint(cr, width, height);
  cairo_destroy(cr);
  const std::string path = folder + "/" + name + ".png";
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "orvanetv-demo-media: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
    return false;
  }
  return true;
}

// Where the demo shows its overlay pictures on a 960 x 540 player (Demo/backend/demo_channel.py,
// PLACES): the sponsor's logo 16 % of the player's height, the watermark 10 %.
constexpr double kShownLogoHeight = 540 * 0.16;
constexpr double kShownWatermarkHeight = 540 * 0.10;

constexpr int kLogoWidth = 400;
constexpr int kLogoHeight = 200;
constexpr int kWatermarkWidth = 240;
constexpr int kWatermarkHeight = 136;

// The watermark's plate: black at this opacity, so that its white lettering reads over any
// picture, a white one included.
constexpr double kWatermarkPlateAlpha = 0.6;

// A logo's tagline runs under the mark and the name across the whole plate, so that it can be
// large enough to read where the logo is shown (at 200 pixels high, a 28-pixel font is 12 pixels
// on a 960 x 540 player).
FinePrint tagline(const char* picture, const char* text, Rgb ink, Rgb plate) {
  const double h = kLogoHeight;
  return FinePrint{.picture = picture,
                   .text = text,
                   .style = {"Roboto Condensed", ink},
                   .x = h * 0.08,
                   .y = h * 0.71,
                   .width = kLogoWidth - h * 0.16,
                   .height = h * 0.22,
                   .pictureHeight = kLogoHeight,
                   .shownHeight = kShownLogoHeight,
                   .backing = plate};
}

const FinePrint kVoltaTagline = tagline("image-a", "Official drink of the league", kInk, palette::kSponsorVolta);
const FinePrint kKestrelTagline = tagline("image-b", "Match partner tonight", kWhite, palette::kSponsorKestrel);
const FinePrint kWatermarkSports{.picture = "watermark",
                                 .text = "SPORTS",
                                 .style = {"Roboto Condensed Bold", kWhite, 1.0, Align::centre},
                                 .x = 0,
                                 .y = kWatermarkHeight * 0.64,
                                 .width = kWatermarkWidth,
                                 .height = kWatermarkHeight * 0.3,
                                 .pictureHeight = kWatermarkHeight,
                                 .shownHeight = kShownWatermarkHeight,
                                 // The plate over a white picture: its palest.
                                 .backing = {102, 102, 102}};

void drawFinePrint(cairo_t* cr, const FinePrint& line) {
  drawText(cr, line.text, line.style, line.x, line.y, line.width, line.height);
}

// An energy drink: dark lettering and a lightning bolt on an orange plate.
void sponsorVolta(cairo_t* cr, double w, double h) {
  setColour(cr, palette::kSponsorVolta);
  roundedRectangle(cr, 0, 0, w, h, h * 0.12);
  cairo_fill(cr);
  const double cx = h * 0.36, cy = h * 0.36, r = h * 0.26;
  setColour(cr, kInk);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_fill(cr);
  setColour(cr, palette::kSponsorVolta);
  cairo_move_to(cr, cx + r * 0.15, cy - r * 0.75);
  cairo_line_to(cr, cx - r * 0.45, cy + r * 0.1);
  cairo_line_to(cr, cx - r * 0.02, cy + r * 0.1);
  cairo_line_to(cr, cx - r * 0.2, cy + r * 0.75);
  cairo_line_to(cr, cx + r * 0.45, cy - r * 0.15);
  cairo_line_to(cr, cx + r * 0.02, cy - r * 0.15);
  cairo_close_path(cr);
  cairo_fill(cr);
  const double left = h * 0.72;
  drawText(cr, "VOLTA", {"Roboto Black", kInk}, left, h * 0.06, w - left - h * 0.08, h * 0.4);
  drawText(cr, "ENERGY", {"Roboto Condensed Bold", kInk}, left, h * 0.46, w - left - h * 0.08, h * 0.2);
  drawFinePrint(cr, kVoltaTagline);
}

// A bank: a white bird's wing and white lettering on a purple plate.
void sponsorKestrel(cairo_t* cr, double w, double h) {
  setColour(cr, palette::kSponsorKestrel);
  roundedRectangle(cr, 0, 0, w, h, h * 0.12);
  cairo_fill(cr);
  setColour(cr, kWhite);
  const double x = h * 0.1, y = h * 0.12, s = h * 0.44;
  cairo_move_to(cr, x, y + s * 0.9);
  cairo_curve_to(cr, x + s * 0.3, y + s * 0.2, x + s * 0.8, y, x + s * 1.2, y + s * 0.1);
  cairo_curve_to(cr, x + s * 0.8, y + s * 0.3, x + s * 0.6, y + s * 0.55, x + s * 0.55, y + s * 0.95);
  cairo_curve_to(cr, x + s * 0.4, y + s * 0.7, x + s * 0.2, y + s * 0.75, x, y + s * 0.9);
  cairo_fill(cr);
  const double left = h * 0.72;
  drawText(cr, "KESTREL", {"Roboto Black", kWhite}, left, h * 0.08, w - left - h * 0.08, h * 0.36);
  drawText(cr, "BANK", {"Roboto Condensed Bold", kWhite}, left, h * 0.46, w - left - h * 0.08, h * 0.2);
  drawFinePrint(cr, kKestrelTagline);
}

// The lower third: the score as the headline on the channel's colour, a line of news below it.
void lowerThird(cairo_t* cr, double w, double h) {
  const double top = h * 0.62;
  setColour(cr, palette::kLowerThird);
  cairo_rectangle(cr, 0, 0, w, top);
  cairo_fill(cr);
  setColour(cr, kWhite);
  cairo_rectangle(cr, 0, top, w, h - top);
  cairo_fill(cr);
  setColour(cr, kGold);
  cairo_rectangle(cr, 0, 0, h * 0.1, h);
  cairo_fill(cr);
  const double left = h * 0.3;
  const double used = drawText(cr, "RIVERSIDE 1 \u2013 0 HARBOUR", {"Roboto Condensed Bold", kWhite}, left, h * 0.08,
                               w * 0.6, top - h * 0.16);
  drawText(cr, "  \u00b7  GOAL: OKAFOR 19\u2032", {"Roboto Condensed", kGold}, left + used, h * 0.14, w * 0.35,
           top - h * 0.28);
  drawText(cr, "Okafor heads Riverside in front; Harbour have had 58% of the ball", {"Roboto Condensed", kNight}, left,
           top + (h - top) * 0.14, w - left - h * 0.2, (h - top) * 0.72);
}

// The channel's mark on a dark translucent plate, so that it reads over any part of the picture.
void watermark(cairo_t* cr, double w, double h) {
  cairo_set_source_rgba(cr, 0, 0, 0, kWatermarkPlateAlpha);
  roundedRectangle(cr, 0, 0, w, h, h * 0.1);
  cairo_fill(cr);
  drawText(cr, "ORVANE", {"Roboto Black", kWhite, 1.0, Align::centre}, w * 0.06, h * 0.06, w * 0.88, h * 0.46);
  setColour(cr, kGold);
  cairo_rectangle(cr, w * 0.12, h * 0.55, w * 0.76, h * 0.05);
  cairo_fill(cr);
  drawFinePrint(cr, kWatermarkSports);
}

// The channel's cover while the stream loads.
void cover(cairo_t* cr, double w, double h) {
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.05, 0.08, 0.16);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.02, 0.16, 0.12);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  drawText(cr, "ORVANE SPORTS", {"Roboto Black", kWhite, 1.0, Align::centre}, 0, h * 0.26, w, h * 0.16);
  drawText(cr, "RIVERSIDE  v  HARBOUR", {"Roboto Condensed Bold", kGold, 1.0, Align::centre}, 0, h * 0.48, w, h * 0.1);
  drawText(cr, "Live tonight", {"Roboto Condensed", kWhite, 0.9, Align::centre}, 0, h * 0.62, w, h * 0.06);
}

// The crest's centre across the picture: on the side away from the other club, so that the poll's
// marks in the middle (the check badge of the chosen side, the "OR" disc between the sides) never
// cover it.
double crestCentreX(Club club) { return kClubPictureWidth * (club == Club::home ? 0.2 : 0.8); }

PictureBox shield(Club club) {
  const double h = kClubPictureHeight;
  const double width = h * 0.46;
  return PictureBox{crestCentreX(club) - width / 2, h * 0.1, width, h * 0.58};
}

palette::Rgb clubColour(Club club) { return club == Club::home ? palette::kHomeShirt : palette::kAwayShirt; }

// A club's picture for the poll: the halfway line and centre circle of a pitch on the club's
// colour, darker at the bottom where the poll writes the club's name, and the club's crest with
// its initials on the outer side.
void club(cairo_t* cr, double w, double h, Club which) {
  const Rgb colour = clubColour(which);
  setColour(cr, colour);
  cairo_paint(cr);
  cairo_save(cr);
  setColour(cr, kWhite, 0.08);
  for (double x = -h; x < w; x += h * 0.18) {
    cairo_move_to(cr, x, h);
    cairo_line_to(cr, x + h, 0);
    cairo_line_to(cr, x + h + h * 0.07, 0);
    cairo_line_to(cr, x + h * 0.07, h);
    cairo_close_path(cr);
  }
  cairo_fill(cr);
  setColour(cr, kWhite, 0.22);
  cairo_set_line_width(cr, h * 0.02);
  cairo_move_to(cr, w / 2, 0);
  cairo_line_to(cr, w / 2, h);
  cairo_stroke(cr);
  cairo_arc(cr, w / 2, h * 0.42, h * 0.24, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_restore(cr);
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, h * 0.55, 0, h);
  cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.55);
  cairo_set_source(cr, shade);
  cairo_paint(cr);
  cairo_pattern_destroy(shade);

  // The shield.
  const PictureBox s = shield(which);
  const double cx = s.x + s.width / 2, top = s.y, sw = s.width, sh = s.height;
  cairo_move_to(cr, cx - sw / 2, top);
  cairo_line_to(cr, cx + sw / 2, top);
  cairo_line_to(cr, cx + sw / 2, top + sh * 0.5);
  cairo_curve_to(cr, cx + sw / 2, top + sh * 0.8, cx + sw * 0.2, top + sh * 0.92, cx, top + sh);
  cairo_curve_to(cr, cx - sw * 0.2, top + sh * 0.92, cx - sw / 2, top + sh * 0.8, cx - sw / 2, top + sh * 0.5);
  cairo_close_path(cr);
  setColour(cr, kWhite);
  cairo_fill_preserve(cr);
  setColour(cr, kGold);
  cairo_set_line_width(cr, h * 0.025);
  cairo_stroke(cr);
  const PictureBox letters = crestLettering(which);
  drawText(cr, which == Club::home ? "RFC" : "HU", {"Roboto Black", colour, 1.0, Align::centre}, letters.x, letters.y,
           letters.width, letters.height);
}

}  // namespace

std::vector<FinePrint> finePrint() { return {kVoltaTagline, kKestrelTagline, kWatermarkSports}; }

PictureBox crest(Club club) { return shield(club); }

PictureBox crestLettering(Club club) {
  const PictureBox s = shield(club);
  return PictureBox{s.x + s.width * 0.1, s.y + s.height * 0.18, s.width * 0.8, s.height * 0.4};
}

cairo_surface_t* drawClub(Club which) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kClubPictureWidth, kClubPictureHeight);
  cairo_t* cr = cairo_create(surface);
  club(cr, kClubPictureWidth, kClubPictureHeight, which);
  cairo_destroy(cr);
  return surface;
}

bool writePictures(const std::string& folder) {
  bool ok = true;
  ok = writePicture(folder, "image-a", kLogoWidth, kLogoHeight, sponsorVolta) && ok;
  ok = writePicture(folder, "image-b", kLogoWidth, kLogoHeight, sponsorKestrel) && ok;
  ok = writePicture(folder, "banner", 1152, 130, lowerThird) && ok;
  ok = writePicture(folder, "watermark", kWatermarkWidth, kWatermarkHeight, watermark) && ok;
  ok = writePicture(folder, "cover", 1280, 720, cover) && ok;
  for (const Club which : {Club::home, Club::away}) {
    ok = writePicture(folder, which == Club::home ? "home" : "away", kClubPictureWidth, kClubPictureHeight,
                      [which](cairo_t* cr, double w, double h) { club(cr, w, h, which); }) &&
         ok;
  }
  return ok;
}

}  // namespace demo
