#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Extensions/Color+Extensions.h"
#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Foundation/LogText.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/SendTap.h"
#include "Platform/UI/View.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayOptionView.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayView.h"
#include "Testing/Net/FakeHttpClient.h"
#include "support/HostSettings.h"
#include "unit/sdk/overlays/OverlayFixture.h"

namespace otvtest {

/// Whether `actual` is `expected` within `tolerance` on each of its four values.
inline testing::AssertionResult rectNear(const platform::ui::Rect& actual, const platform::ui::Rect& expected,
                                         double tolerance = 1e-6) {
  const auto text = [](const platform::ui::Rect& r) {
    using platform::foundation::logText;
    return "(" + logText(r.minX()) + ", " + logText(r.minY()) + ", " + logText(r.width()) + ", " +
           logText(r.height()) + ")";
  };
  if (std::abs(actual.minX() - expected.minX()) <= tolerance && std::abs(actual.minY() - expected.minY()) <= tolerance &&
      std::abs(actual.width() - expected.width()) <= tolerance &&
      std::abs(actual.height() - expected.height()) <= tolerance) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << text(actual) << " is not " << text(expected);
}

/// What a poll's styling switches on.
struct PollSections {
  bool primarySponsor = true;
  bool secondarySponsor = true;
  std::int64_t timelimitSeconds = 0;  // 0: no time limit
};

/// A poll styling with colours, the two sponsors' pictures and links, and two entries.
inline otv::OTVOverlayDataHotspotPoll pollStyling(const PollSections& sections = {}) {
  otv::OTVOverlayDataHotspotPoll poll;
  poll.primarySponsorShow = sections.primarySponsor;
  poll.primarySponsorImageUrl = "http://assets.test/primary.png";
  poll.primarySponsorUrl = "https://sponsor.test/primary";
  poll.secondarySponsorShow = sections.secondarySponsor;
  poll.secondarySponsorImageUrl = "http://assets.test/secondary.png";
  poll.secondarySponsorUrl = "https://sponsor.test/secondary";
  poll.timelimitEnable = sections.timelimitSeconds > 0;
  poll.timelimitSeconds = sections.timelimitSeconds;
  poll.backgroundColor = otv::colorFromHex("#1E2A3A");
  poll.bodyAndButtonColor = otv::colorFromHex("#FFFFFF");
  poll.buttonsBorderThickness = 3;
  poll.buttonsBorderColor = otv::colorFromHex("#F5A623");
  poll.buttonsTintColor = otv::colorFromHex("#D0021B");
  poll.buttonsTintOpacity = 80;
  poll.titleText = "Who wins tonight?";
  poll.titleColor = otv::colorFromHex("#F8E71C");
  otv::OTVOverlayDataHotspotPollEntry left;
  left.title = "Red Team";
  left.imageUrl = "http://assets.test/red.png";
  otv::OTVOverlayDataHotspotPollEntry right;
  right.title = "Blue Team";
  right.imageUrl = "http://assets.test/blue.png";
  poll.leftentry = left;
  poll.rightentry = right;
  return poll;
}

/// The REST poll behind a poll overlay: id "poll1", choices "ch1" and "ch2".
inline otv::OTVPoll restPoll() {
  otv::OTVPoll poll;
  poll.id = "poll1";
  otv::OTVPollChoice first;
  first.id = "ch1";
  otv::OTVPollChoice second;
  second.id = "ch2";
  poll.choices = std::vector<otv::OTVPollChoice>{first, second};
  return poll;
}

/// An enabled, live poll overlay at 10 %, 20 % sized 30 % x 40 % with `styling` and the REST poll.
inline otv::OTVOverlay pollRecord(const std::optional<otv::OTVOverlayDataHotspotPoll>& styling = pollStyling(),
                                  const HotspotProperties& properties = HotspotProperties{}) {
  otv::OTVOverlayDataHotspot spot = hotspot({10, 20}, {30, 40}, properties);
  spot.poll = styling;
  otv::OTVOverlay overlay = record(spot);
  overlay.type = "Head-to-Head Poll";
  overlay.poll = restPoll();
  return overlay;
}

/// The overlay fixture with a 1000 x 500 container, the REST API at kApiBase and helpers to make
/// and start poll views.
class PollFixture : public OverlayFixture {
 protected:
  using Reply = platform::net::FakeHttpClient::Reply;

  static constexpr const char* kApiBase = "http://api.test/v1";

  PollFixture() {
    container->setFrame(platform::ui::Rect(0, 0, 1000, 500));
    settings.setApiHost(kApiBase);
  }

  /// A poll view for `overlay` in the container, started (its enter behaviour, none by default,
  /// takes it to `idle` at once).
  std::shared_ptr<otv::OTVHeadToHeadPollOverlayView> startPoll(const otv::OTVOverlay& overlay = pollRecord()) {
    auto view = makeView<otv::OTVHeadToHeadPollOverlayView>(overlay);
    view->start(0);
    return view;
  }

  /// Expands `view` and lets both reveals run to their end.
  void expand(const std::shared_ptr<otv::OTVHeadToHeadPollOverlayView>& view) {
    view->voteButtonTapped();
    loop->advance(3.0);
  }

  /// The URL of the vote request for `choice`.
  static std::string voteUrl(const std::string& choice) {
    return std::string(kApiBase) + "/polls/poll1/choices/" + choice;
  }
  /// A vote answer with the totals `votes1` and `votes2` (or only the given choices).
  static std::string answer(const std::vector<std::int64_t>& totals) {
    std::string choices;
    for (std::size_t i = 0; i < totals.size(); ++i) {
      if (i) choices += ",";
      choices += R"({"_id":"ch)" + std::to_string(i + 1) + R"(","totalVotes":)" + std::to_string(totals[i]) + "}";
    }
    return R"({"_id":"poll1","choices":[)" + choices + "]}";
  }

  /// Settles every request still held open, so that no pending request outlives the test.
  void TearDown() override {
    for (const std::string& url : env.http().heldUrls()) env.http().completeHeld(url, Reply::noResponse());
    loop->runPending();
    OverlayFixture::TearDown();
  }

  HostSettings settings;
};

}  // namespace otvtest
