#include "Platform/Database/SlicedMessage.h"

#include <utility>

namespace platform::database {
namespace {

using Json = nlohmann::json;

struct Range {
  std::size_t begin;
  std::size_t end;
};

std::size_t skipSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  return at;
}

// The JSON parser takes a NUL byte for the end of its text: a member's text that holds one would
// read as what comes before it, while the whole message, read at once, is refused.
bool holdsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The end of the string literal opening at `at`, past its closing quote; npos when unclosed.
std::size_t stringEnd(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// The end of the value starting at `at` (not its validity: the parser judges that); npos when
// the text ends first.
std::size_t valueEnd(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::string_view::npos;
  const char first = text[at];
  if (first == '"') return stringEnd(text, at);
  if (first == '{' || first == '[') {
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        i = stringEnd(text, i);
        if (i == std::string_view::npos) return i;
        --i;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return i + 1;
      }
    }
    return std::string_view::npos;
  }
  std::size_t i = at;
  while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && text[i] != ' ' && text[i] != '\t' &&
         text[i] != '\n' && text[i] != '\r') {
    ++i;
  }
  return i;
}

// The value of the member `key` (written without escapes) of the object opening at `at`, the last
// one when repeated; nothing when there is none or the object cannot be walked.
std::optional<Range> member(std::string_view text, std::size_t at, std::string_view key) {
  if (at >= text.size() || text[at] != '{') return std::nullopt;
  std::optional<Range> found;
  std::size_t i = skipSpace(text, at + 1);
  if (i < text.size() && text[i] == '}') return std::nullopt;
  for (;;) {
    if (i >= text.size() || text[i] != '"') return std::nullopt;
    const std::size_t keyEnd = stringEnd(text, i);
    if (keyEnd == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(i + 1, keyEnd - i - 2);
    i = skipSpace(text, keyEnd);
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    i = skipSpace(text, i + 1);
    const std::size_t end = valueEnd(text, i);
    if (end == std::string_view::npos) return std::nullopt;
    if (name == key) found = Range{i, end};
    i = skipSpace(text, end);
    if (i < text.size() && text[i] == ',') {
      i = skipSpace(text, i + 1);
      continue;
    }
    if (i < text.size() && text[i] == '}') return found;
    return std::nullopt;
  }
}

}  // namespace

std::optional<SlicedMessage> SlicedMessage::start(std::string& text) {
  if (text.size() < kMinBytes) return std::nullopt;
  const std::string_view view = text;
  auto body = member(view, skipSpace(view, 0), "d");
  auto push = body ? member(view, body->begin, "b") : std::nullopt;
  auto data = push ? member(view, push->begin, "d") : std::nullopt;
  if (!data || view[data->begin] != '{') return std::nullopt;
  // The rest of the message is read at once, with the data left out.
  std::string rest = text.substr(0, data->begin) + "null" + text.substr(data->end);
  Json envelope = Json::parse(rest, nullptr, false);
  if (envelope.is_discarded() || !envelope.is_object()) return std::nullopt;
  const std::size_t cursor = data->begin + 1;
  const std::size_t end = data->end;
  return SlicedMessage(std::move(text), std::move(envelope), cursor, end);
}

SlicedMessage::Progress SlicedMessage::readSlice() {
  const std::string_view view = text_;
  const std::size_t sliceEnd = cursor_ + kSliceBytes;
  std::size_t i = skipSpace(view, cursor_);
  while (i < end_) {
    if (view[i] == '}') return i + 1 == end_ ? Progress::done : Progress::unreadable;
    if (expectComma_) {
      if (view[i] != ',') return Progress::unreadable;
      i = skipSpace(view, i + 1);
    }
    if (i >= end_ || view[i] != '"') return Progress::unreadable;
    const std::size_t keyEnd = stringEnd(view, i);
    if (keyEnd == std::string_view::npos || keyEnd > end_ || holdsNul(view.substr(i, keyEnd - i)))
      return Progress::unreadable;
    Json key = Json::parse(view.substr(i, keyEnd - i), nullptr, false);
    i = skipSpace(view, keyEnd);
    if (!key.is_string() || i >= end_ || view[i] != ':') return Progress::unreadable;
    i = skipSpace(view, i + 1);
    const std::size_t valueStop = valueEnd(view, i);
    if (valueStop == std::string_view::npos || valueStop > end_ || holdsNul(view.substr(i, valueStop - i)))
      return Progress::unreadable;
    Json value = Json::parse(view.substr(i, valueStop - i), nullptr, false);
    if (value.is_discarded()) return Progress::unreadable;
    data_[key.get_ref<const std::string&>()] = std::move(value);
    expectComma_ = true;
    i = skipSpace(view, valueStop);
    cursor_ = i;
    if (i >= sliceEnd) return Progress::more;
  }
  return Progress::unreadable;
}

Json SlicedMessage::take() {
  envelope_["d"]["b"]["d"] = std::move(data_);
  return std::move(envelope_);
}

}  // namespace platform::database
