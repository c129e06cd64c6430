#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Platform/UI/Image.h"

namespace otvtest {

/// How far one channel of a pixel may be from the golden's and still match.
constexpr int kGoldenChannelTolerance = 3;

/// Compares `image` with tests/fixtures/golden/<name>.png, channel by channel within the
/// tolerance; on a difference the rendered image is written next to the temporary folder's
/// "<name>.actual.png". With OTV_UPDATE_GOLDENS=1 in the environment the golden is (re)written.
testing::AssertionResult matchesGolden(const platform::ui::Image& image, const std::string& name);

}  // namespace otvtest
