#include "Platform/Media/PipelineErrorText.h"

#include "Platform/Foundation/LogText.h"

namespace platform::media {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where the place GStreamer's debug text names first ("<file>(<line>): <function> (): ") starts
// in `line`, the file's name taken to begin after the last ": " before its line number; npos
// when the line holds none. A name may hold spaces, a function's name holds none.
std::size_t debugLocation(std::string_view line) {
  for (std::size_t close = line.find("): "); close != std::string_view::npos; close = line.find("): ", close + 1)) {
    std::size_t open = close;
    while (open > 0 && isDigit(line[open - 1])) --open;
    if (open == close || open == 0 || line[open - 1] != '(') continue;
    const std::size_t function = close + 3;
    const std::size_t functionEnd = line.find_first_of(' ', function);
    if (functionEnd == function || functionEnd == std::string_view::npos) continue;
    if (line.substr(functionEnd, 5) != " (): ") continue;
    const std::size_t joint = line.rfind(": ", open - 1);
    return joint == std::string_view::npos ? 0 : joint;
  }
  return std::string_view::npos;
}

}  // namespace

std::string pipelineErrorText(std::string_view message) {
  std::string_view words = message.substr(0, message.find_first_of("\r\n"));
  words = words.substr(0, debugLocation(words));
  while (!words.empty() && (words.back() == ':' || words.back() == ' ' || words.back() == '\t')) words.remove_suffix(1);
  while (!words.empty() && (words.front() == ' ' || words.front() == '\t')) words.remove_prefix(1);
  if (words.empty()) return "Playback failed";
  return foundation::oneLineText(words, kPipelineErrorBytes);
}

}  // namespace platform::media
