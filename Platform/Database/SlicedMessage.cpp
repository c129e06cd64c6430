#include "Platform/Database/SlicedMessage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "Platform/Database/Transport.h"
#include "Platform/Foundation/JsonParse.h"
#include "Platform/Foundation/LogText.h"

namespace platform::database {
namespace {

using Json = platform::foundation::Json;
using foundation::JsonBoundsProblem;
constexpr std::size_t npos = std::string_view::npos;

std::size_t skipSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  return at;
}

// The JSON parser takes a NUL byte for the end of its text: a value's text that holds one would
// read as what comes before it, while the whole message, read at once, is refused.
bool holdsNul(std::string_view text) { return text.find('\0') != npos; }

// The end of the string literal opening at `at`, past its closing quote; npos when it does not
// close before `limit`.
std::size_t stringEnd(std::string_view text, std::size_t at, std::size_t limit = npos) {
  limit = std::min(limit, text.size());
  for (std::size_t i = at + 1; i < limit; ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return npos;
}

// The end of the value starting at `at` (not its validity: the parser judges that); npos when
// the text ends first or, for an object or array, when it does not close before `limit`.
std::size_t valueEnd(std::string_view text, std::size_t at, std::size_t limit = npos) {
  if (at >= text.size()) return npos;
  limit = std::min(limit, text.size());
  const char first = text[at];
  if (first == '"') return stringEnd(text, at);
  if (first == '{' || first == '[') {
    int depth = 0;
    for (std::size_t i = at; i < limit; ++i) {
      const char c = text[i];
      if (c == '"') {
        i = stringEnd(text, i, limit);
        if (i == npos) return i;
        --i;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return i + 1;
      }
    }
    return npos;
  }
  std::size_t i = at;
  while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && text[i] != ' ' && text[i] != '\t' &&
         text[i] != '\n' && text[i] != '\r') {
    ++i;
  }
  return i;
}

SlicedMessage::Progress refusal(JsonBoundsProblem problem) {
  switch (problem) {
    case JsonBoundsProblem::tooDeep:
      return SlicedMessage::Progress::tooDeep;
    case JsonBoundsProblem::tooManyValues:
      return SlicedMessage::Progress::tooManyValues;
    case JsonBoundsProblem::none:
      break;
  }
  return SlicedMessage::Progress::more;
}

}  // namespace

SlicedMessage::SlicedMessage(std::string text) : text_(std::move(text)), root_(std::make_unique<Json>()) {}

std::optional<SlicedMessage> SlicedMessage::start(std::string& text) {
  if (text.size() < kMinBytes) return std::nullopt;
  return SlicedMessage(std::move(text));
}

SlicedMessage::Progress SlicedMessage::readSlice() {
  if (done_) return Progress::done;
  std::size_t scanned = 0;
  if (open_.empty()) {
    const std::size_t at = skipSpace(text_, 0);
    if (at >= text_.size() || text_[at] != '{') return Progress::unreadable;
    if (auto problem = refusal(foundation::jsonBoundsProblem("{", bounds_, Transport::kMaxMessageValues));
        problem != Progress::more) {
      return problem;
    }
    *root_ = Json::object();
    open_.push_back({root_.get()});
    cursor_ = at + 1;
  }
  while (scanned < kSliceBytes) {
    const Progress progress = readMembers(scanned);
    if (progress != Progress::more) return progress;
  }
  releaseReadText();
  return Progress::more;
}

// Gives the whole pages of text before the cursor back to the system, past the start a console
// line shows (and the bytes it looks at to end on a whole character): their contents are not
// read again, and the string keeps its room, so its pages read as zeros if touched.
void SlicedMessage::releaseReadText() {
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  constexpr std::size_t kKeptBytes = foundation::kLogValueBytes + 8;
  const auto start = reinterpret_cast<std::uintptr_t>(text_.data());
  const std::uintptr_t from = (start + std::max(released_, kKeptBytes) + page - 1) / page * page;
  const std::uintptr_t to = (start + cursor_) / page * page;
  if (to <= from) return;
  // Only memory this string owns is given back; the call cannot fail for it.
  madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  released_ = to - start;
}

// Reads the next members of the innermost open value, as many as about `kSliceBytes` of text
// holds, in one parse; or opens its next member when that alone is longer; or reads its closing
// bracket. Counts the text looked at in `scanned`.
SlicedMessage::Progress SlicedMessage::readMembers(std::size_t& scanned) {
  const std::string_view view = text_;
  std::size_t i = skipSpace(view, cursor_);
  scanned += i - cursor_ + 1;
  if (i >= view.size()) return Progress::unreadable;
  Json& container = *open_.back().value;
  const bool isObject = container.is_object();
  if (view[i] == (isObject ? '}' : ']')) return close(i);
  const auto count = [&](std::string_view part) {
    return refusal(foundation::jsonBoundsProblem(part, bounds_, Transport::kMaxMessageValues));
  };
  if (!std::exchange(open_.back().empty, false)) {
    if (view[i] != ',') return Progress::unreadable;
    if (auto problem = count(view.substr(i, 1)); problem != Progress::more) return problem;
    i = skipSpace(view, i + 1);
  }
  // The members that end within the limit; a longer first one is opened, or read alone when it
  // is no object or array.
  const std::size_t first = i;
  const std::size_t limit = first + kSliceBytes;
  std::size_t end = npos;
  for (std::size_t at = first;;) {
    std::size_t valueAt = at;
    if (isObject) {
      const std::size_t keyEnd = at < view.size() && view[at] == '"' ? stringEnd(view, at) : npos;
      if (keyEnd == npos) return Progress::unreadable;
      valueAt = skipSpace(view, keyEnd);
      if (valueAt >= view.size() || view[valueAt] != ':') return Progress::unreadable;
      valueAt = skipSpace(view, valueAt + 1);
    }
    if (valueAt >= view.size()) return Progress::unreadable;
    const bool structured = view[valueAt] == '{' || view[valueAt] == '[';
    const std::size_t memberEnd = structured ? valueEnd(view, valueAt, limit) : valueEnd(view, valueAt);
    // An empty value (a comma or bracket where one should be) would vanish in the run's parse.
    if (!structured && (memberEnd == npos || memberEnd == valueAt)) return Progress::unreadable;
    if (memberEnd == npos || (memberEnd > limit && end != npos)) {
      scanned += limit - first;
      if (end != npos) break;
      return open(first, valueAt);
    }
    end = memberEnd;
    const std::size_t next = skipSpace(view, end);
    if (next >= limit || view[next] != ',') break;
    at = skipSpace(view, next + 1);
  }
  const std::string_view members = view.substr(first, end - first);
  scanned += members.size();
  if (holdsNul(members)) return Progress::unreadable;
  if (auto problem = count(members); problem != Progress::more) return problem;
  std::string wrapped;
  wrapped.reserve(members.size() + 2);
  wrapped += isObject ? '{' : '[';
  wrapped += members;
  wrapped += isObject ? '}' : ']';
  Json read = foundation::parseJson(wrapped);
  if (read.is_discarded()) return Progress::unreadable;
  if (container.empty()) {
    container = std::move(read);
  } else if (isObject) {
    // Later members win, as in the whole reading; the slice's members join in one pass.
    container.get_ref<Json::object_t&>().mergeFrom(std::move(read.get_ref<Json::object_t&>()));
  } else {
    auto& values = read.get_ref<Json::array_t&>();
    auto& list = container.get_ref<Json::array_t&>();
    if (list.size() + values.size() > list.capacity()) {
      // Grown to what the rest of the text can hold at most, at once: doubling would move a
      // million values in one turn (the system commits the room only as it fills).
      const std::size_t most = std::min((view.size() - end) / 2, Transport::kMaxMessageValues - bounds_.values);
      list.reserve(list.size() + values.size() + most);
    }
    list.insert(list.end(), std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
  }
  cursor_ = end;
  return Progress::more;
}

// Opens the member starting at `at` (its value at `valueAt`), longer than a slice: its members are
// read as any others.
SlicedMessage::Progress SlicedMessage::open(std::size_t at, std::size_t valueAt) {
  const std::string_view view = text_;
  Json& container = *open_.back().value;
  std::string key;
  if (container.is_object()) {
    const std::string_view keyText = view.substr(at, stringEnd(view, at) - at);
    if (holdsNul(keyText)) return Progress::unreadable;
    Json name = foundation::parseJson(keyText);
    if (!name.is_string()) return Progress::unreadable;
    key = std::move(name.get_ref<std::string&>());
  }
  if (auto problem = refusal(foundation::jsonBoundsProblem(view.substr(valueAt, 1), bounds_, Transport::kMaxMessageValues));
      problem != Progress::more) {
    return problem;
  }
  Json opened = view[valueAt] == '{' ? Json::object() : Json::array();
  Json* slot = nullptr;
  if (container.is_object()) {
    slot = &(container[key] = std::move(opened));
  } else {
    container.push_back(std::move(opened));
    slot = &container.back();
  }
  open_.push_back({slot});
  cursor_ = valueAt + 1;
  return Progress::more;
}

// Closes the innermost open value at `at`; the message is read once the outermost closes.
SlicedMessage::Progress SlicedMessage::close(std::size_t at) {
  --bounds_.depth;
  // A short array gives back the room it was grown to (cheap to move); a long one keeps it.
  if (auto& value = *open_.back().value; value.is_array() && value.size() <= kDiscardValues) {
    auto& list = value.get_ref<Json::array_t&>();
    if (list.capacity() > 2 * list.size()) list.shrink_to_fit();
  }
  open_.pop_back();
  cursor_ = at + 1;
  if (!open_.empty()) return Progress::more;
  // Only spaces may follow, or a NUL byte, where the whole reading stops.
  const std::size_t rest = skipSpace(text_, cursor_);
  if (rest < text_.size() && text_[rest] != '\0') return Progress::unreadable;
  done_ = true;
  return Progress::done;
}

bool SlicedMessage::discardSlice(std::size_t* released) {
  std::size_t count = 0;
  if (discarding_.empty() && !root_->is_null()) {
    open_.clear();
    discarding_.push_back(root_.get());
  }
  const auto holdsMore = [](const Json& value) { return value.is_structured() && !value.empty(); };
  // Depth first from the last members, so that each value goes once it holds nothing.
  while (!discarding_.empty() && count < kDiscardValues) {
    Json& value = *discarding_.back();
    if (value.empty()) {
      discarding_.pop_back();
      continue;
    }
    if (value.is_array()) {
      auto& list = value.get_ref<Json::array_t&>();
      if (holdsMore(list.back())) {
        discarding_.push_back(&list.back());
        continue;
      }
      list.pop_back();
    } else {
      auto& members = value.get_ref<Json::object_t&>();
      const auto last = std::prev(members.end());
      if (holdsMore(last->second)) {
        discarding_.push_back(&last->second);
        continue;
      }
      members.erase(last);
    }
    ++count;
  }
  if (released) *released = count;
  if (!discarding_.empty()) return false;
  *root_ = nullptr;
  text_ = std::string();
  return true;
}

Json SlicedMessage::take() { return std::move(*root_); }

}  // namespace platform::database
