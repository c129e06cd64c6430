#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Runtime/Timer.h"
#include "Platform/UI/View.h"

typedef struct _GtkWidget GtkWidget;

namespace demo {

/// Window presentation: a GTK window that shows the player's view tree, redrawn many times a
/// second so video and overlays move as they change, and that turns mouse clicks into taps.
///
/// The tree's root takes the window's size. A click (button press and release) calls `onClick`
/// with the point in the root's coordinates; closing the window calls `onClosed` once. Needs a
/// display: `open` says why when there is none. Main thread only; the window goes with the object.
class PlayerWindow {
 public:
  using ClickHandler = std::function<void(platform::ui::Point)>;

  PlayerWindow(std::shared_ptr<platform::ui::View> root, ClickHandler onClick, std::function<void()> onClosed);
  ~PlayerWindow();
  PlayerWindow(const PlayerWindow&) = delete;
  PlayerWindow& operator=(const PlayerWindow&) = delete;

  /// Whether a window can be opened here (a display GTK can use).
  static bool displayAvailable();
  /// Shows the window at `size` with `title`; false when GTK cannot open it.
  bool open(platform::ui::Size size, const std::string& title);

 private:
  static int onDraw(GtkWidget* widget, void* cr, void* self);
  static int onButtonRelease(GtkWidget* widget, void* event, void* self);
  static void onSizeAllocate(GtkWidget* widget, void* allocation, void* self);
  static void onDestroy(GtkWidget* widget, void* self);

  std::shared_ptr<platform::ui::View> root_;
  ClickHandler onClick_;
  std::function<void()> onClosed_;
  GtkWidget* window_ = nullptr;
  GtkWidget* area_ = nullptr;
  platform::runtime::Timer redraw_;
};

}  // namespace demo
