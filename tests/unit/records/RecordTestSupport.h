#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Platform/Foundation/JsonObject.h"

namespace records_test {

/// The object parsed from `text`; fails the test when it is no JSON object.
inline platform::foundation::JsonObject json(const std::string& text) {
  auto parsed = platform::foundation::JsonObject::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(platform::foundation::JsonObject());
}

}  // namespace records_test
