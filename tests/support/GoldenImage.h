#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Platform/UI/Image.h"

namespace otvtest {

/// How far each channel of a pixel may stray from the golden image's (rendering differs slightly
/// between Cairo builds).
constexpr int kGoldenChannelTolerance = 3;

/// Compares `image` with tests/fixtures/golden/<name>.png, channel by channel within
/// kGoldenChannelTolerance. On a mismatch the rendered image is written to the temporary folder
/// and the failure names it. With OTV_UPDATE_GOLDENS=1 in the environment the golden is (re)written
/// instead.
testing::AssertionResult matchesGolden(const platform::ui::Image& image, const std::string& name);

}  // namespace otvtest
