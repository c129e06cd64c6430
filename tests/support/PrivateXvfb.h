#pragma once

#include <gtest/gtest.h>

typedef int GPid;

namespace otvtest {

/// A private virtual X display for one test program: Xvfb picks a free display number and tells
/// it through a pipe; DISPLAY points there (and WebKit's sandbox, which cannot start as root in
/// a container, is off) before GTK starts. Install it with
/// `::testing::AddGlobalTestEnvironment(new PrivateXvfb)`, or call SetUp/TearDown directly.
class PrivateXvfb : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  GPid pid_ = 0;
};

}  // namespace otvtest
