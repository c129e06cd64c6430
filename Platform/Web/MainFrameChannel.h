#pragma once

#include <cstddef>
#include <string>

#include "Platform/Web/MessageBudget.h"

namespace platform::web {

/// The message channel behind `window.mainFrameNavigate` (see WebKitWebView) and its bounds.
struct MainFrameChannel {
  /// The channel's name among the page's script message handlers.
  static constexpr const char* kName = "mainFrameNavigation";
  /// Longer messages are dropped: no address a view acts on is near this long (the engine's
  /// copies of a message of 1 MiB held the main loop for 20-60 ms on a busy machine, more in a
  /// flood; one of the cap, for 5-10 ms).
  static constexpr std::size_t kMaxMessageBytes = std::size_t(256) << 10;
  /// What a page may send: the player's own events are a few hundred bytes, a few a second; an
  /// address handed on to the system may be long, but is rare. At most 64 messages at once and
  /// 32 a second; one message of the cap at once, and half of the cap a second.
  static constexpr MessageBudget::Limits kBudget{32, 64, double(kMaxMessageBytes / 2), double(kMaxMessageBytes)};

  /// The script that gives the main frame its navigation function, for the view whose messages
  /// carry `mark`. The function posts `mark` followed by the address. It applies the cap and the
  /// budget in the page itself, before anything reaches the host: a text past the cap (counted in
  /// UTF-16 units, never more than its UTF-8 bytes) or past the budget is dropped there, and the
  /// first one dropped for the budget since the budget was last full posts `[mark]`, once, so that
  /// the host can say so. Everything the function relies on is taken before the page's own scripts
  /// run, so a page cannot swap it.
  static std::string script(const std::string& mark);
};

}  // namespace platform::web
