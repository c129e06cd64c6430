#include "DemoRun.h"

#include <chrono>
#include <regex>

#include "support/AddressSanitizer.h"
#include "support/PeerProcess.h"

namespace otvtest {

std::string DemoRun::take(const std::string& line) {
  lines.push_back(line);
  static const std::regex pattern(R"(^demo: t=([0-9.]+) (.*)$)");
  std::smatch match;
  if (!std::regex_match(line, match, pattern)) return "";
  const double t = std::stod(match[1]);
  latest = t;
  const std::string what = match[2];
  events.emplace_back(t, what);
  std::smatch detail;
  static const std::regex started(R"(^started, monotonic clock ([0-9.]+)$)");
  static const std::regex onScreen(
      R"(^overlay on screen (\S+) \(.*\) at (-?[0-9]+),(-?[0-9]+) size ([0-9]+)x([0-9]+)$)");
  static const std::regex moved(R"(^overlay moved (\S+) at (-?[0-9]+),(-?[0-9]+) size ([0-9]+)x([0-9]+)$)");
  static const std::regex offScreen(R"(^overlay off screen (\S+)$)");
  static const std::regex frame(R"(^frame [0-9]+ (\S+)$)");
  static const std::regex tap(R"(^tap at (-?[0-9]+),(-?[0-9]+) taken by (.*)$)");
  static const std::regex sheet(R"(, contact sheet \S+ \(([0-9]+) thumbnails\)$)");
  auto rect = [&](int first) {
    return DemoRect{std::stod(detail[first]), std::stod(detail[first + 1]), std::stod(detail[first + 2]),
                    std::stod(detail[first + 3])};
  };
  if (std::regex_match(what, detail, started)) {
    startedAt = std::stod(detail[1]);
  } else if (what.rfind("overlay shown ", 0) == 0) {
    const std::string id = what.substr(14);
    auto& seen = showings[id];
    if (!seen.empty() && !seen.back().off) {
      if (!seen.back().shown) seen.back().shown = t;
    } else {
      shownBeforeOn[id] = t;
    }
    return "shown " + id;
  } else if (what == "first video frame") {
    firstVideoFrame = t;
  } else if (std::regex_match(what, detail, onScreen)) {
    std::optional<double> shown;
    if (auto waiting = shownBeforeOn.find(detail[1]); waiting != shownBeforeOn.end()) {
      shown = waiting->second;
      shownBeforeOn.erase(waiting);
    }
    showings[detail[1]].push_back(DemoShowing{t, shown, std::nullopt, rect(2)});
    return "on " + std::string(detail[1]);
  } else if (std::regex_match(what, detail, moved)) {
    if (!showings[detail[1]].empty()) showings[detail[1]].back().frame = rect(2);
    return "moved " + std::string(detail[1]);
  } else if (std::regex_match(what, detail, offScreen)) {
    if (!showings[detail[1]].empty()) showings[detail[1]].back().off = t;
  } else if (std::regex_match(what, detail, frame)) {
    frames.push_back(Frame{t, detail[1]});
  } else if (std::regex_match(what, detail, tap)) {
    taps.push_back(Tap{t, std::stod(detail[1]), std::stod(detail[2]), detail[3]});
  } else if (std::regex_search(what, detail, sheet)) {
    thumbnails = std::stoi(detail[1]);
  } else if (what.rfind("analytics ", 0) == 0 && what.find(':') != std::string::npos) {
    analytics.push_back(what);
  } else if (what.rfind("failed ", 0) == 0) {
    failures.push_back(what);
  }
  return "";
}

void DemoRun::readToEnd(PeerProcess& process, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto line = process.readLine(1)) {
      take(*line);
    } else if (auto status = process.waitForExit(0)) {
      while (auto rest = process.readLine(0.5)) take(*rest);
      exitStatus = status;
      return;
    }
  }
  exitStatus = process.terminate();
}

std::optional<double> DemoRun::timeOf(const std::string& prefix) const {
  for (const auto& [t, what] : events) {
    if (what.rfind(prefix, 0) == 0) return t;
  }
  return std::nullopt;
}

std::string DemoRun::event(const std::string& prefix) const {
  for (const auto& [t, what] : events) {
    if (what.rfind(prefix, 0) == 0) return what;
  }
  return "";
}

std::string DemoRun::transcript() const {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> hostAppEnvironment() {
  if (kUnderAddressSanitizer) return {"ASAN_OPTIONS=detect_leaks=0"};
  return {};
}

}  // namespace otvtest
