#pragma once

#include <string_view>

namespace otv {

/// Whether `url` is one of the video service's pages that the iframe player needs inside its web
/// view: an https address whose host, the whole text between "https://" and the first "/" (so no
/// user and no port), is one of these, followed by the path start shown:
///
///   "youtube.com" or "www.youtube.com"   "/embed/"               the embed pages
///   "googleads.g.doubleclick.net"        "/pagead/conversion/"   ad conversions
///   "accounts.google.com"                "/o/oauth2/"            sign-in
///   "content.googleapis.com"             "/static/proxy.html"    the API's static proxy
///   "tpc.googlesyndication.com"          "/sodar/"               ad syndication; the address
///                                                                also ends in ".html"
///
/// Letter case is ignored throughout; an address holding a line break is none of them. The
/// check takes time linear in the address's length and constant stack, whatever the address.
bool isAllowedPlayerPage(std::string_view url);

}  // namespace otv
