#pragma once

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/PrivateXvfb.h"

namespace otvtest {

/// A PrivateXvfb for a whole test program:
/// `::testing::AddGlobalTestEnvironment(new XvfbTestEnvironment)`.
class XvfbTestEnvironment : public ::testing::Environment {
 public:
  // A program that needs a display fails without one (gtest does not catch what a global set-up
  // throws).
  void SetUp() override {
    try {
      auto problem = display_.start();
      ASSERT_FALSE(problem.has_value()) << *problem;
    } catch (const std::runtime_error& error) {
      FAIL() << error.what();
    }
  }
  void TearDown() override { display_.stop(); }

 private:
  PrivateXvfb display_;
};

}  // namespace otvtest
