#pragma once

namespace platform::ui {

/// Where a single line whose font was shrunk to fit sits vertically: with its baseline (taken as
/// the bottom of its line) where the full-size line's would be, with its centre on the
/// full-size line's centre, or with its top at the full-size line's top.
enum class BaselineAdjustment { alignBaselines, alignCenters, none };

}  // namespace platform::ui
