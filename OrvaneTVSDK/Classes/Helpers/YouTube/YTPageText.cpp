#include "Helpers/YouTube/YTPageText.h"

#include "Platform/Foundation/Json.h"

namespace otv {

std::string scriptSafeJson(std::string_view json) {
  std::string safe;
  safe.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '<') {
      safe += "\\u003c";
    } else if (c == '>') {
      safe += "\\u003e";
    } else if (c == '&') {
      safe += "\\u0026";
    } else if (c == '/') {
      safe += "\\/";
    } else if (json.compare(i, 3, "\xE2\x80\xA8") == 0 || json.compare(i, 3, "\xE2\x80\xA9") == 0) {
      safe += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      safe += c;
    }
  }
  return safe;
}

std::string scriptStringLiteral(std::string_view text) {
  return scriptSafeJson(
      platform::foundation::Json(std::string(text)).dump(-1, ' ', false, platform::foundation::Json::error_handler_t::replace));
}

std::string fillPageTemplate(std::string_view pageTemplate, std::string_view playerParams,
                             std::string_view iframeApiUrl) {
  static constexpr std::string_view kParams = "%@";
  static constexpr std::string_view kApiUrl = "%IFRAME_API_URL%";
  std::string page;
  page.reserve(pageTemplate.size() + playerParams.size());
  std::size_t at = 0;
  while (at < pageTemplate.size()) {
    if (pageTemplate.compare(at, kParams.size(), kParams) == 0) {
      page += playerParams;
      at += kParams.size();
    } else if (pageTemplate.compare(at, kApiUrl.size(), kApiUrl) == 0) {
      page += iframeApiUrl;
      at += kApiUrl.size();
    } else {
      page += pageTemplate[at++];
    }
  }
  return page;
}

}  // namespace otv
