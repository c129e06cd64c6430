#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/Web/FakeWebView.h"

namespace otvtest {

/// While alive, every web view the code under test makes is a FakeWebView, kept here in the
/// order made.
class FakeWebViews {
 public:
  FakeWebViews() {
    platform::web::WebView::setFactory([this](const platform::ui::Rect& frame) {
      auto web = std::make_shared<platform::web::FakeWebView>(frame);
      made.push_back(web);
      return web;
    });
  }
  ~FakeWebViews() { platform::web::WebView::setFactory(nullptr); }
  FakeWebViews(const FakeWebViews&) = delete;
  FakeWebViews& operator=(const FakeWebViews&) = delete;

  /// The last one made, or null.
  std::shared_ptr<platform::web::FakeWebView> last() const { return made.empty() ? nullptr : made.back(); }

  std::vector<std::shared_ptr<platform::web::FakeWebView>> made;
};

/// The player parameters a YouTube player page was loaded with, read back out of its last page.
inline nlohmann::json playerPageParams(const platform::web::FakeWebView& web) {
  const std::string& html = web.loads().back().html;
  const std::string start = "var playerParams = ";
  const auto from = html.find(start) + start.size();
  return nlohmann::json::parse(html.substr(from, html.find(";\n", from) - from));
}

}  // namespace otvtest
