#pragma once

#include <cstddef>
#include <string>

#include "Platform/Web/MessageBudget.h"

namespace platform::web {

/// The message channel behind `window.mainFrameNavigate` (see WebKitWebView) and its bounds.
///
/// The channel lives in a script world of its own: the page's scripts, those of its frames and
/// anything they load run in the page's world, where the channel does not exist. The page's
/// function hands an address to the channel's world as a DOM event of the main frame's window;
/// the channel's script there applies the cap and the budget, and only what passes is posted,
/// so no page script can put bytes on the channel any other way.
struct MainFrameChannel {
  /// The channel's name among the script message handlers of its world.
  static constexpr const char* kName = "mainFrameNavigation";
  /// The script world the channel and its script live in.
  static constexpr const char* kWorld = "otv-main-frame-channel";
  /// Longer messages are dropped: no address a view acts on is near this long (the engine's
  /// copies of a message of 1 MiB held the main loop for 20-60 ms on a busy machine, more in a
  /// flood; one of the cap, for 5-10 ms).
  static constexpr std::size_t kMaxMessageBytes = std::size_t(256) << 10;
  /// What a page may send: a player's own events are under 100 bytes, a few a second (its play
  /// time twice a second, a state or quality change now and then); the largest message a page
  /// has a use for is an address of the cap. At most 64 messages at once and 32 a second; the
  /// bytes of two messages of the cap at once and of one a second, so a page that sends one
  /// address of any length up to the cap each second loses none.
  static constexpr MessageBudget::Limits kBudget{32, 64, double(kMaxMessageBytes), double(2 * kMaxMessageBytes)};

  /// The script of the main frame's page world, for the view whose messages carry `mark`: it
  /// gives the main frame `window.mainFrameNavigate(url)`, which hands the address (as text) to
  /// the channel's world and returns false when the budget refused it (the page may send it
  /// again later), true otherwise (posted, or dropped for good as longer than the cap). What it
  /// relies on is taken before the page's own scripts run, so a page cannot swap it.
  static std::string pageScript(const std::string& mark);
  /// The script of the main frame in the channel's world: it takes what the page's function
  /// hands over (anything but a text is dropped, counted as a message), drops a text past the
  /// cap (counted in UTF-16 units, never more than its UTF-8 bytes) and what goes past the
  /// budget, and posts `mark` followed by the text. The first refusal of a flood (see
  /// MessageBudget) posts `[mark]`, once, so that the host can say so.
  static std::string channelScript(const std::string& mark);
};

}  // namespace platform::web
