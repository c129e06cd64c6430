#include "PlayerWindow.h"

#include <gtk/gtk.h>

#include <cstdlib>

#include "Platform/Render/Renderer.h"
#include "Platform/Runtime/RunLoop.h"

namespace demo {

namespace {
constexpr double kRedrawSeconds = 1.0 / 30;
}

PlayerWindow::PlayerWindow(std::shared_ptr<platform::ui::View> root, ClickHandler onClick,
                           std::function<void()> onClosed)
    : root_(std::move(root)), onClick_(std::move(onClick)), onClosed_(std::move(onClosed)) {}

PlayerWindow::~PlayerWindow() {
  redraw_.cancel();
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(area_, this);
    gtk_widget_destroy(window_);
  }
}

bool PlayerWindow::displayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) return false;
  return gtk_init_check(nullptr, nullptr) != FALSE;
}

bool PlayerWindow::open(platform::ui::Size size, const std::string& title) {
  if (!displayAvailable()) return false;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(size.width), static_cast<int>(size.height));
  area_ = gtk_drawing_area_new();
  gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  gtk_container_add(GTK_CONTAINER(window_), area_);
  g_signal_connect(area_, "draw", G_CALLBACK(onDraw), this);
  g_signal_connect(area_, "button-release-event", G_CALLBACK(onButtonRelease), this);
  g_signal_connect(area_, "size-allocate", G_CALLBACK(onSizeAllocate), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(onDestroy), this);
  gtk_widget_show_all(window_);
  GtkWidget* area = area_;
  redraw_ = platform::runtime::RunLoop::main().schedule(kRedrawSeconds, true, [area] { gtk_widget_queue_draw(area); });
  return true;
}

int PlayerWindow::onDraw(GtkWidget*, void* cr, void* self) {
  auto* window = static_cast<PlayerWindow*>(self);
  auto* context = static_cast<cairo_t*>(cr);
  cairo_set_source_rgb(context, 0, 0, 0);
  cairo_paint(context);
  window->root_->layoutIfNeeded();
  platform::render::Renderer::draw(context, *window->root_);
  return TRUE;
}

int PlayerWindow::onButtonRelease(GtkWidget*, void* event, void* self) {
  auto* button = static_cast<GdkEventButton*>(event);
  if (button->button == 1) static_cast<PlayerWindow*>(self)->onClick_(platform::ui::Point{button->x, button->y});
  return TRUE;
}

void PlayerWindow::onSizeAllocate(GtkWidget*, void* allocation, void* self) {
  auto* rect = static_cast<GtkAllocation*>(allocation);
  auto& root = *static_cast<PlayerWindow*>(self)->root_;
  const platform::ui::Rect frame(0, 0, rect->width, rect->height);
  if (root.frame().size.width != frame.size.width || root.frame().size.height != frame.size.height)
    root.setFrame(frame);
}

void PlayerWindow::onDestroy(GtkWidget*, void* self) {
  auto* window = static_cast<PlayerWindow*>(self);
  window->redraw_.cancel();
  window->window_ = nullptr;
  window->area_ = nullptr;
  if (window->onClosed_) window->onClosed_();
}

}  // namespace demo
