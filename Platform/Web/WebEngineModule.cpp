#include "Platform/Web/WebEngineModule.h"

#include <dlfcn.h>

#include <string>

#include "Platform/Foundation/LibraryDirectory.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Web/UnavailableWebView.h"

namespace platform::web {

namespace {

constexpr const char* kUnavailable = "The web view cannot run: its web engine could not be loaded";

// The module's path: beside this library (the build tree and any installed prefix alike), else in
// the configured library folder.
std::filesystem::path modulePath() {
  const auto directory = foundation::libraryDirectory().value_or(OTV_INSTALL_LIBDIR);
  return directory / OTV_WEB_ENGINE_MODULE;
}

std::string loaderError() {
  const char* error = dlerror();
  return error != nullptr ? error : "unknown error";
}

}  // namespace

WebEngineModule::WebEngineModule(const std::filesystem::path& path) {
  // Local: the engine's symbols stay out of the process's global scope. Never unloaded: GTK and
  // WebKit keep types, threads and helper processes that outlive any view.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    runtime::Log::line("WebView: cannot load the web engine: " + loaderError());
    return;
  }
  void* entry = dlsym(handle, kEntryPoint);
  if (entry == nullptr) {
    runtime::Log::line("WebView: cannot load the web engine: " + loaderError());
    dlclose(handle);
    return;
  }
  make_ = reinterpret_cast<MakeView>(entry);
}

const WebEngineModule& WebEngineModule::shared() {
  static const WebEngineModule module(modulePath());
  return module;
}

std::shared_ptr<WebView> WebEngineModule::makeView(const ui::Rect& frame) const {
  std::shared_ptr<WebView> made;
  if (make_ != nullptr) make_(frame, made);
  if (!made) made = std::make_shared<UnavailableWebView>(frame, kUnavailable);
  return made;
}

}  // namespace platform::web
