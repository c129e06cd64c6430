#pragma once

#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"
#include "Services/API/Entities/OTVOverlayDataHotspotPoll.h"

namespace otv {

/// Views that keep their size and stay centred horizontally when their parent is resized.
inline constexpr platform::ui::AutoresizingMask kPollFlexibleMargins =
    platform::ui::AutoresizingMask::flexibleLeftMargin | platform::ui::AutoresizingMask::flexibleRightMargin;

/// The look every text of the head-to-head poll shares: centred, any number of lines, a soft
/// black shadow one point down, and a font that shrinks to fit the width down to
/// `minimumScaleFactor` of its size, kept centred vertically.
void applyPollLabelStyle(platform::ui::Label& label, double minimumScaleFactor);

/// The look of the poll's vote buttons from its styling: the tint colour at the tint opacity
/// (no fill without a tint colour), corners of 2 points when rounded, a border half the styling's
/// thickness in the border colour, or in its five-stop gradient for the button's current size
/// (no border colour without a colour).
void applyPollButtonStyle(platform::ui::View& button, const OTVOverlayDataHotspotPoll& poll);

/// Where a vote button's text sits: the button's width, 70% of its height, centred vertically.
platform::ui::Rect pollButtonLabelFrame(const platform::ui::Rect& buttonFrame);

}  // namespace otv
