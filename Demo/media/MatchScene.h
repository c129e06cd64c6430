#pragma once

#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace demo {

/// The demo's video picture: a football match seen from the main camera, with the crowd behind
/// the far touchline, the players running with the ball passed between them, the camera
/// following the play, and the score bug with the running match clock and "LIVE".
///
/// The play is a loop of `loopSeconds`: the picture at the loop's end is the one at its start,
/// but for the clock, which counts on.
class MatchScene {
 public:
  static constexpr int kWidth = 960;
  static constexpr int kHeight = 540;

  explicit MatchScene(double loopSeconds);
  ~MatchScene();
  MatchScene(const MatchScene&) = delete;
  MatchScene& operator=(const MatchScene&) = delete;

  /// Draws the picture `seconds` into the loop on `cr`, a kWidth x kHeight surface.
  void draw(cairo_t* cr, double seconds) const;

 private:
  struct Point {
    double x;
    double y;
  };
  /// Where the ball is at a moment of the play, in metres of the pitch (x along it, y across
  /// it from the far touchline), and which team has it.
  struct Touch {
    double seconds;
    Point at;
    bool home;
  };
  struct Player {
    Point base;  // place in the formation, before the team follows the ball
    bool home;
    bool keeper;
    double phase;
  };

  Point ball(double seconds, double* height) const;
  double camera(double seconds) const;
  Point player(const Player& player, std::size_t index, double seconds, Point ball) const;
  void drawStands(cairo_t* cr, double cameraX) const;
  void drawPitch(cairo_t* cr, double cameraX) const;
  void drawPlayer(cairo_t* cr, double cameraX, Point at, const Player& player, double seconds) const;
  void drawBall(cairo_t* cr, double cameraX, Point at, double height) const;
  void drawScoreBug(cairo_t* cr, double seconds) const;

  double loopSeconds_;
  std::vector<Touch> touches_;
  std::vector<Player> players_;
  std::vector<std::size_t> carriers_;  // per touch, the player who has the ball
  cairo_surface_t* stands_ = nullptr;
};

}  // namespace demo
