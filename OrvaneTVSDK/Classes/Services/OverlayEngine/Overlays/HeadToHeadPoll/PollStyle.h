#pragma once

#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"
#include "Services/API/Entities/OTVOverlayDataHotspotPoll.h"

namespace otv {

/// The look every text of the head-to-head poll shares: centred, any number of lines, a soft
/// black shadow one point down, and a font that shrinks to fit the width down to
/// `minimumScaleFactor` of its size, kept centred vertically.
void applyPollLabelStyle(platform::ui::Label& label, double minimumScaleFactor);

/// The look of the poll's vote buttons from its styling: the tint colour at the tint opacity
/// (no fill without a tint colour), corners of 2 points when rounded, a border half the styling's
/// thickness in the border colour, or in its five-stop gradient for the button's current size
/// (no border colour without a colour).
void applyPollButtonStyle(platform::ui::View& button, const OTVOverlayDataHotspotPoll& poll);

}  // namespace otv
