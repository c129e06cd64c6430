#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/JsonObject.h"
#include "Platform/Runtime/Log.h"

namespace otv::test {

inline platform::foundation::JsonObject json(std::string_view text) {
  auto parsed = platform::foundation::JsonObject::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(platform::foundation::JsonObject());
}

template <class Record>
Record decode(std::string_view text) {
  return Record(json(text));
}

/// The "Host " lines among the captured console lines, in order.
inline std::vector<std::string> hostLines(const platform::runtime::LogCapture& log) {
  std::vector<std::string> lines;
  std::copy_if(log.lines().begin(), log.lines().end(), std::back_inserter(lines),
               [](const std::string& line) { return line.starts_with("Host "); });
  return lines;
}

}  // namespace otv::test
