#include "Platform/Web/WebView.h"

#include <utility>

#include "Platform/Web/WebKitWebView.h"

namespace platform::web {

namespace {
WebView::Factory& factorySlot() {
  static WebView::Factory factory;
  return factory;
}
}  // namespace

std::shared_ptr<WebView> WebView::make(const ui::Rect& frame) {
  if (factorySlot()) return factorySlot()(frame);
  return std::make_shared<WebKitWebView>(frame);
}

void WebView::setFactory(Factory factory) { factorySlot() = std::move(factory); }

NavigationPolicy WebView::askDelegate(const NavigationAction& action) {
  auto delegate = delegate_.lock();
  return delegate ? delegate->decidePolicy(*this, action) : NavigationPolicy::allow;
}

void WebView::reportFinished() {
  if (auto delegate = delegate_.lock()) delegate->didFinishLoad(*this);
}

void WebView::reportFailed(const runtime::Error& error) {
  if (auto delegate = delegate_.lock()) delegate->didFailLoad(*this, error);
}

void WebView::setPagePicture(std::optional<ui::Image> picture) {
  const bool shown = picture.has_value();
  pagePicture_ = std::move(picture);
  if (!shown) return;
  if (auto delegate = delegate_.lock()) delegate->didUpdatePagePicture(*this);
}

}  // namespace platform::web
