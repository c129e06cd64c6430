#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Runtime/Log.h"

namespace otvtest {

/// The "Host " lines among the captured console lines, in order.
inline std::vector<std::string> hostLines(const platform::runtime::LogCapture& log) {
  std::vector<std::string> lines;
  std::copy_if(log.lines().begin(), log.lines().end(), std::back_inserter(lines),
               [](const std::string& line) { return line.starts_with("Host "); });
  return lines;
}

}  // namespace otvtest
