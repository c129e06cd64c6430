#include "DemoOptions.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "DemoUsage.h"

namespace demo {

namespace {

// A finite number that fills the whole text, or none.
std::optional<double> number(const std::string& text) {
  try {
    std::size_t used = 0;
    const double value = std::stod(text, &used);
    if (used != text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// "A<separator>B" as two numbers.
std::optional<std::pair<double, double>> pair(const std::string& text, char separator) {
  const auto at = text.find(separator);
  if (at == std::string::npos) return std::nullopt;
  auto first = number(text.substr(0, at));
  auto second = number(text.substr(at + 1));
  if (!first || !second) return std::nullopt;
  return std::pair{*first, *second};
}

}  // namespace

const char* DemoOptions::usage() {
  static const std::string text = std::string("usage: orvanetv-demo [options]\n") + kDemoUsage;
  return text.c_str();
}

DemoOptions DemoOptions::parse(const std::vector<std::string>& arguments, std::string& problem) {
  DemoOptions options;
  for (std::size_t i = 0; i < arguments.size() && problem.empty(); ++i) {
    const std::string& name = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    const std::string value = hasValue ? arguments[i + 1] : "";
    auto needsValue = [&] {
      if (!hasValue) problem = name + " needs a value";
      ++i;
      return hasValue;
    };
    if (name == "--window") {
      options.mode = Mode::window;
    } else if (name == "--headless") {
      options.mode = Mode::headless;
    } else if (name == "--verbose") {
      options.verbose = true;
    } else if (name == "--channel") {
      if (needsValue()) options.channelId = value;
      if (options.channelId.empty()) problem = "--channel needs a channel id";
    } else if (name == "--seconds") {
      if (!needsValue()) break;
      options.seconds = number(value);
      if (!options.seconds || *options.seconds <= 0) problem = "--seconds takes a positive number";
    } else if (name == "--frames") {
      if (needsValue()) options.framesDirectory = value;
    } else if (name == "--fps") {
      if (!needsValue()) break;
      auto rate = number(value);
      if (!rate || *rate <= 0 || *rate > 30) problem = "--fps takes a number above 0, at most 30";
      else options.framesPerSecond = *rate;
    } else if (name == "--size") {
      if (!needsValue()) break;
      auto size = pair(value, 'x');
      if (!size || size->first < 64 || size->second < 36 || size->first > 3840 || size->second > 2160)
        problem = "--size takes WxH between 64x36 and 3840x2160";
      else options.size = platform::ui::Size{size->first, size->second};
    } else if (name == "--tap") {
      if (!needsValue()) break;
      const auto colon = value.find(':');
      auto when = colon == std::string::npos ? std::nullopt : number(value.substr(0, colon));
      auto point = colon == std::string::npos ? std::nullopt : pair(value.substr(colon + 1), ',');
      if (!when || *when < 0 || !point) problem = "--tap takes T:X,Y (seconds, then a point of the player)";
      else options.taps.push_back({*when, platform::ui::Point{point->first, point->second}});
    } else if (name == "--settings") {
      if (needsValue()) options.settingsDirectory = value;
    } else if (name == "--help" || name == "-h") {
      problem = "help";
    } else {
      problem = "unknown option " + name;
    }
  }
  return options;
}

}  // namespace demo
