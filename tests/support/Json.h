#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonObject.h"

namespace otvtest {

/// The JSON object `text` holds, read the way the SDK reads records; fails the test (and gives an
/// empty object) when `text` is not a JSON object.
inline platform::foundation::JsonObject jsonObject(std::string_view text) {
  auto parsed = platform::foundation::JsonObject::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(platform::foundation::JsonObject());
}

/// A record decoded from the JSON object in `text`.
template <class Record>
Record decode(std::string_view text) {
  return Record(jsonObject(text));
}

/// `text` as a JSON document to inspect; fails the test (and gives null) when it is not JSON.
inline platform::foundation::Json parseJson(std::string_view text) {
  auto parsed = platform::foundation::Json::parse(text, nullptr, false);
  EXPECT_FALSE(parsed.is_discarded()) << text;
  return parsed.is_discarded() ? platform::foundation::Json() : parsed;
}

}  // namespace otvtest
