#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Platform/UI/View.h"

namespace demo {

/// Watches the player's view tree the way a viewer sees it and tells what changed on screen: the
/// first video frame, and each overlay view that comes onto the screen, moves or leaves it.
///
/// An overlay counts as on screen while it is in the tree, not hidden, drawn at an alpha of at
/// least 0.5 and larger than a point (it is off screen while it fades in or out below that). An
/// image overlay (a banner too) also waits for its picture: until the download lands nothing of
/// it is drawn.
/// Frames are in the root's coordinates. `look` is called by the host as often as it likes
/// (every drawing, or a timer); each change is reported once through `report`.
class SceneWatcher {
 public:
  using Report = std::function<void(const std::string& line)>;

  SceneWatcher(std::shared_ptr<platform::ui::View> root, Report report);

  void look();
  bool sawVideo() const { return sawVideo_; }

 private:
  struct Seen {
    std::string type;
    platform::ui::Rect frame;
  };

  void visit(platform::ui::View& view, double alpha, std::map<std::string, Seen>& onScreen);

  std::shared_ptr<platform::ui::View> root_;
  Report report_;
  bool sawVideo_ = false;
  std::map<std::string, Seen> onScreen_;
};

}  // namespace demo
