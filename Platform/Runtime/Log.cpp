#include "Platform/Runtime/Log.h"

#include <cstdio>

#include "Platform/Runtime/NeverDestroyed.h"

namespace platform::runtime {

namespace {
Log::Sink& sink() {
  // Never ends: something ending while the process exits may still write a line.
  static NeverDestroyed<Log::Sink> current;
  return *current;
}
}  // namespace

void Log::line(std::string_view text) {
  if (auto& current = sink()) {
    current(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

Log::Sink Log::setSink(Sink replacement) {
  Sink previous = std::move(sink());
  sink() = std::move(replacement);
  return previous;
}

LogCapture::LogCapture() {
  previous_ = Log::setSink([this](std::string_view text) { lines_.emplace_back(text); });
}

LogCapture::~LogCapture() { Log::setSink(std::move(previous_)); }

bool LogCapture::contains(std::string_view text) const {
  for (const auto& line : lines_) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace platform::runtime
