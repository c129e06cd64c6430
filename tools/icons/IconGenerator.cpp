// Draws the library's icon images as PNG files into the folder given as the only argument.
// White artwork on transparency unless stated; "_template" images count only through their alpha.

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using Painter = std::function<void(cairo_t*)>;

bool writeIcon(const std::string& folder, const char* name, int width, int height, const Painter& paint) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  paint(cr);
  cairo_destroy(cr);
  const std::string path = folder + "/" + name + ".png";
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "IconGenerator: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
    return false;
  }
  return true;
}

void white(cairo_t* cr) { cairo_set_source_rgba(cr, 1, 1, 1, 1); }

void cross(cairo_t* cr, double left, double top, double right, double bottom, double lineWidth) {
  cairo_set_line_width(cr, lineWidth);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, left, top);
  cairo_line_to(cr, right, bottom);
  cairo_move_to(cr, right, top);
  cairo_line_to(cr, left, bottom);
  cairo_stroke(cr);
}

void playArrow(cairo_t* cr) {
  white(cr);
  cairo_move_to(cr, 16, 10);
  cairo_line_to(cr, 38, 24);
  cairo_line_to(cr, 16, 38);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void pause(cairo_t* cr) {
  white(cr);
  cairo_rectangle(cr, 12, 10, 8, 28);
  cairo_rectangle(cr, 28, 10, 8, 28);
  cairo_fill(cr);
}

void stop(cairo_t* cr) {
  white(cr);
  cairo_rectangle(cr, 12, 12, 24, 24);
  cairo_fill(cr);
}

void clear(cairo_t* cr) {
  white(cr);
  cross(cr, 14, 14, 34, 34, 4);
}

// A dark screen with a television whose picture is struck through.
void channelOffline(cairo_t* cr) {
  cairo_set_source_rgb(cr, 0.12, 0.12, 0.14);
  cairo_paint(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  cairo_set_line_width(cr, 8);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_rectangle(cr, 240, 110, 160, 110);
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 290, 250);
  cairo_line_to(cr, 350, 250);
  cairo_stroke(cr);
  cairo_move_to(cr, 320, 220);
  cairo_line_to(cr, 320, 250);
  cairo_stroke(cr);
  cairo_set_source_rgba(cr, 0.9, 0.25, 0.25, 1);
  cross(cr, 280, 135, 360, 195, 8);
}

// A white cross on a half-transparent black disc.
void pollClose(cairo_t* cr) {
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_arc(cr, 24, 24, 22, 0, 2 * M_PI);
  cairo_fill(cr);
  white(cr);
  cross(cr, 16, 16, 32, 32, 4);
}

// A disc with a check mark cut out of it.
void pollSelectedCheck(cairo_t* cr) {
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_arc(cr, 24, 24, 22, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_set_line_width(cr, 5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, 13, 25);
  cairo_line_to(cr, 21, 33);
  cairo_line_to(cr, 35, 16);
  cairo_stroke(cr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = true;
  ok = writeIcon(folder, "ic_play_arrow_white", 48, 48, playArrow) && ok;
  ok = writeIcon(folder, "ic_pause_white", 48, 48, pause) && ok;
  ok = writeIcon(folder, "ic_stop_white", 48, 48, stop) && ok;
  ok = writeIcon(folder, "ic_clear_white", 48, 48, clear) && ok;
  ok = writeIcon(folder, "channel_offline", 640, 360, channelOffline) && ok;
  ok = writeIcon(folder, "h2h_poll_close", 48, 48, pollClose) && ok;
  ok = writeIcon(folder, "h2h_poll_selected_check_template", 48, 48, pollSelectedCheck) && ok;
  cairo_debug_reset_static_data();
  return ok ? 0 : 1;
}
