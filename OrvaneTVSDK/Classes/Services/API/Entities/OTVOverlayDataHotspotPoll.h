#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/JsonObject.h"
#include "Platform/UI/Color.h"
#include "Services/API/Entities/OTVOverlayDataHotspotPollEntry.h"
#include "Services/API/Entities/OTVOverlayDataHotspotPollState.h"

namespace otv {

/// The look and behaviour of a head-to-head poll hotspot (its "poll" object): time limit, two
/// sponsors, colours and font families, and the two sides. Colours arrive as hexadecimal text and
/// are present exactly when their key is (text without digits gives opaque black); sponsor and
/// side images are made absolute with the asset host, sponsor links are kept as they arrive.
/// A value record.
struct OTVOverlayDataHotspotPoll {
  std::optional<std::string> state;                       // a display state by its raw text, see getState()
  bool timelimitEnable = false;                           // "timelimit.enable"
  std::int64_t timelimitSeconds = 0;                      // "timelimit.seconds"
  bool primarySponsorShow = false;                        // "primarySponsor.show"
  std::optional<std::string> primarySponsorUrl;           // "primarySponsor.url"
  std::optional<std::string> primarySponsorImageUrl;      // "primarySponsor.image.url"
  bool secondarySponsorShow = false;                      // "secondarySponsor.show"
  std::optional<std::string> secondarySponsorUrl;         // "secondarySponsor.url"
  std::optional<std::string> secondarySponsorImageUrl;    // "secondarySponsor.image.url"
  std::optional<platform::ui::Color> backgroundColor;     // "background.color"
  bool backgroundGradientEnable = false;                  // "background.gradient"
  std::optional<platform::ui::Color> bodyAndButtonColor;  // "bodyAndButton.color"
  std::optional<std::string> bodyAndButtonFamily;         // "bodyAndButton.family"
  double buttonsBorderThickness = 0;                      // "buttons.border.thickness"
  std::optional<platform::ui::Color> buttonsBorderColor;  // "buttons.border.color"
  bool buttonsBorderGradientEnable = false;               // "buttons.border.gradient"
  bool buttonsBorderRoundCornersEnable = false;           // "buttons.border.roundCorners"
  std::optional<platform::ui::Color> buttonsTintColor;    // "buttons.tint.color"
  std::int64_t buttonsTintOpacity = 100;                  // "buttons.tint.opacity", percent
  std::optional<std::string> titleText;                   // "title.text"
  std::optional<platform::ui::Color> titleColor;          // "title.color"
  std::optional<std::string> titleSize;                   // "title.size"
  std::optional<std::string> titleFamily;                 // "title.family"
  bool titleGradientEnable = false;                       // "title.gradient"
  std::optional<OTVOverlayDataHotspotPollEntry> leftentry;
  std::optional<OTVOverlayDataHotspotPollEntry> rightentry;

  OTVOverlayDataHotspotPoll() = default;
  /// Decodes from one JSON object; never fails. Completed addresses write one "Host " line each,
  /// in the order primary sponsor, secondary sponsor, right side, left side.
  explicit OTVOverlayDataHotspotPoll(const platform::foundation::JsonObject& json);

  /// Whether the poll counts down: the flag is set and the seconds are above 0.
  bool isTimelimitEnabled() const { return timelimitEnable && timelimitSeconds > 0; }
  /// The state `state` names exactly; `collapsed` when it is absent or names none.
  OTVOverlayDataHotspotPollState getState() const;

  friend bool operator==(const OTVOverlayDataHotspotPoll&, const OTVOverlayDataHotspotPoll&) = default;
};

}  // namespace otv
