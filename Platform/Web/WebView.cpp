#include "Platform/Web/WebView.h"

#include <utility>

#include "Platform/Runtime/NeverDestroyed.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Web/WebEngineModule.h"

namespace platform::web {

runtime::Service<WebView::Factory>& WebView::service() {
  static runtime::NeverDestroyed<runtime::Service<Factory>> factory([] {
    return std::make_shared<Factory>(
        [](const ui::Rect& frame) { return WebEngineModule::shared().makeView(frame); });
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

void WebView::reportFailedLater(runtime::Error error) {
  std::weak_ptr<View> alive = weak_from_this();
  runtime::RunLoop::main().post([this, alive, error = std::move(error)] {
    if (alive.lock()) reportFailed(error);
  });
}

void WebView::failScriptLater(ScriptCompletion completion, runtime::Error error) {
  if (!completion) return;
  std::weak_ptr<View> alive = weak_from_this();
  runtime::RunLoop::main().post([alive, completion = std::move(completion), error = std::move(error)] {
    if (alive.lock()) completion(ScriptResult{std::nullopt, error});
  });
}

void WebView::setPagePicture(std::optional<ui::Image> picture) {
  const bool shown = picture.has_value();
  pagePicture_ = std::move(picture);
  if (!shown) return;
  if (auto delegate = delegate_.lock()) delegate->didUpdatePagePicture(*this);
}

}  // namespace platform::web
