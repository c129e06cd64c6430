#pragma once

#include <string>
#include <string_view>

namespace otv {

/// The text the player page is made of, written so that no value can leave the script it is
/// put in.

/// `json` (valid JSON text) with "<", ">", "&", "/", U+2028 and U+2029 written as escapes, so it
/// can stand inside an HTML <script> element and in any JavaScript source; the value is the same.
std::string scriptSafeJson(std::string_view json);

/// `text` as a JavaScript string literal (a JSON string made script-safe as above). Bytes that
/// are not UTF-8 become U+FFFD.
std::string scriptStringLiteral(std::string_view text);

/// The page: `pageTemplate` with every "%@" replaced by `playerParams` and every
/// "%IFRAME_API_URL%" by `iframeApiUrl`, in one pass (inserted text is never searched again).
std::string fillPageTemplate(std::string_view pageTemplate, std::string_view playerParams,
                             std::string_view iframeApiUrl);

}  // namespace otv
