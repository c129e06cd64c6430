// The web engine module's entry point (see WebEngineModule), found by name once the module is loaded.
#include <memory>
#include <type_traits>

#include "Platform/Web/WebEngineModule.h"
#include "Platform/Web/WebKitWebView.h"

extern "C" void otvMakeWebEngineView(const platform::ui::Rect& frame, std::shared_ptr<platform::web::WebView>& made) {
  made = std::make_shared<platform::web::WebKitWebView>(frame);
}

static_assert(std::is_same_v<decltype(&otvMakeWebEngineView), platform::web::WebEngineModule::MakeView>,
              "the entry point has the type the loader calls it with");
