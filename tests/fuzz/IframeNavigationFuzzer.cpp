// The iframe player's navigation decision and its callback addresses. The input is one navigation
// a line: the first byte's lowest bit set means the main frame starts it, its next bit that the
// user does, the rest is the address.
// Whatever the addresses: nothing loads inside the web view but the player page, "about:blank"
// and https pages of the service's listed hosts; only refused http and https addresses the user
// started reach the system opener; only main-frame "ytplayer" addresses reach the delegate, each
// once at most.
// Short addresses are also decided against the pages written as regular expressions.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>

#include "FuzzSupport.h"
#include "Helpers/YouTube/YTPlayerView.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Testing/Foundation/RecordingUrlOpener.h"
#include "Testing/Web/FakeWebView.h"
#include "support/RecordingYTPlayerDelegate.h"

namespace {

using namespace platform;

std::string lowercase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Whether `url` is https on one of the hosts whose pages may load inside (paths aside).
bool isOnListedHost(const std::string& url) {
  static constexpr std::array<std::string_view, 6> kHosts = {
      "www.youtube.com",        "youtube.com",          "googleads.g.doubleclick.net", "accounts.google.com",
      "content.googleapis.com", "tpc.googlesyndication.com",
  };
  const std::string lower = lowercase(url);
  if (!lower.starts_with("https://")) return false;
  const std::string_view rest = std::string_view(lower).substr(8);
  const std::string_view host = rest.substr(0, rest.find('/'));
  return rest.find('/') != std::string_view::npos &&
         std::find(kHosts.begin(), kHosts.end(), host) != kHosts.end();
}

// The listed pages as regular expressions: a reference for short addresses only, since the
// matcher's stack grows with the text it matches.
constexpr std::size_t kReferenceLength = 1024;

bool referenceAllows(const std::string& url) {
  static const std::array<std::regex, 5> kPages = [] {
    const auto flags = std::regex::ECMAScript | std::regex::icase;
    return std::array<std::regex, 5>{
        std::regex(R"(^https://(www\.)?youtube\.com/embed/(.*)$)", flags),
        std::regex(R"(^https://googleads\.g\.doubleclick\.net/pagead/conversion/)", flags),
        std::regex(R"(^https://accounts\.google\.com/o/oauth2/(.*)$)", flags),
        std::regex(R"(^https://content\.googleapis\.com/static/proxy\.html(.*)$)", flags),
        std::regex(R"(^https://tpc\.googlesyndication\.com/sodar/(.*)\.html$)", flags),
    };
  }();
  return std::any_of(kPages.begin(), kPages.end(), [&url](const std::regex& page) { return std::regex_search(url, page); });
}

bool isWebScheme(const foundation::Url& url) {
  const std::string scheme = lowercase(url.scheme().value_or(""));
  return scheme == "http" || scheme == "https";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  otvfuzz::silenceConsole();
  static const bool resourcesSet = setenv("OTV_RESOURCES_DIR", OTV_FUZZ_RESOURCES_DIR, 1) == 0;
  otvfuzz::require(resourcesSet);
  auto loop = std::make_shared<runtime::ManualRunLoop>();
  runtime::ScopedService<runtime::RunLoop> scopedLoop{runtime::RunLoop::service(), loop};
  auto opener = std::make_shared<foundation::RecordingUrlOpener>();
  runtime::ScopedService<foundation::UrlOpener> scopedOpener{foundation::UrlOpener::service(), opener};
  std::shared_ptr<web::FakeWebView> page;
  runtime::ScopedService<web::WebView::Factory> scopedWebViews{
      web::WebView::service(), std::make_shared<web::WebView::Factory>([&page](const ui::Rect& frame) {
        page = std::make_shared<web::FakeWebView>(frame);
        return page;
      })};

  auto player = std::make_shared<otv::YTPlayerView>(ui::Rect(0, 0, 320, 180));
  auto delegate = std::make_shared<otvtest::RecordingYTPlayerDelegate>();
  player->setDelegate(delegate);
  otvfuzz::require(player->load("v"));

  const std::string_view input = otvfuzz::text(data, size);
  for (std::size_t start = 0; start < input.size();) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    if (end == start) {
      ++start;
      continue;
    }
    const bool mainFrame = (static_cast<unsigned char>(input[start]) & 1) != 0;
    const bool userStarted = (static_cast<unsigned char>(input[start]) & 2) != 0;
    const std::string url(input.substr(start + 1, end - start - 1));
    start = end + 1;

    const std::size_t heardBefore = delegate->heard.size();
    const std::size_t openedBefore = opener->opened().size();
    const web::NavigationPolicy policy = page->navigate(url, mainFrame, userStarted);
    const std::size_t heard = delegate->heard.size() - heardBefore;
    const std::size_t opened = opener->opened().size() - openedBefore;

    if (policy == web::NavigationPolicy::allow) {
      otvfuzz::require(url == "about:blank" || isOnListedHost(url));
      otvfuzz::require(opened == 0);
    }
    if (url.size() <= kReferenceLength) {
      const auto parsed = foundation::Url::parse(url);
      const bool expected = url == "about:blank" || (parsed && isWebScheme(*parsed) && referenceAllows(url));
      otvfuzz::require((policy == web::NavigationPolicy::allow) == expected);
    }
    otvfuzz::require(opened <= (userStarted ? 1u : 0u));
    if (opened == 1) otvfuzz::require(isWebScheme(opener->opened().back()));
    otvfuzz::require(heard <= 1);
    if (heard == 1) otvfuzz::require(mainFrame && url.starts_with("ytplayer://"));
    loop->runPending();
  }
  return 0;
}
