#include "Platform/Web/WebView.h"

#include <utility>

#include "Platform/Runtime/NeverDestroyed.h"
#include "Platform/Web/WebKitWebView.h"

namespace platform::web {

runtime::Service<WebView::Factory>& WebView::service() {
  static runtime::NeverDestroyed<runtime::Service<Factory>> factory([] {
    return std::make_shared<Factory>(
        [](const ui::Rect& frame) -> std::shared_ptr<WebView> { return std::make_shared<WebKitWebView>(frame); });
  });
  return *factory;
}

std::shared_ptr<WebView> WebView::make(const ui::Rect& frame) {
  const auto factory = service().shared();
  return *factory ? (*factory)(frame) : nullptr;
}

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
