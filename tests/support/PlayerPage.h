#pragma once

#include <string>

#include "Platform/Foundation/Json.h"
#include "Testing/Web/FakeWebView.h"

namespace otvtest {

/// The player parameters a YouTube player page was loaded with, read back out of its last page.
inline platform::foundation::Json playerPageParams(const platform::web::FakeWebView& web) {
  const std::string& html = web.loads().back().html;
  const std::string start = "var playerParams = ";
  const auto from = html.find(start) + start.size();
  return platform::foundation::Json::parse(html.substr(from, html.find(";\n", from) - from));
}

}  // namespace otvtest
