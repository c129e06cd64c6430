#pragma once

#include <gtest/gtest.h>

#include "support/PrivateXvfb.h"

namespace otvtest {

/// A PrivateXvfb for a whole test program:
/// `::testing::AddGlobalTestEnvironment(new XvfbTestEnvironment)`.
class XvfbTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    auto problem = display_.start();
    ASSERT_FALSE(problem.has_value()) << *problem;
  }
  void TearDown() override { display_.stop(); }

 private:
  PrivateXvfb display_;
};

}  // namespace otvtest
