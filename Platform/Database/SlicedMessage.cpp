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

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first byte from `at` that is no white space; `limit` (at most the text's end) when there is
// none before it.
std::size_t skipSpace(std::string_view text, std::size_t at, std::size_t limit) {
  while (at < limit && isSpace(text[at])) ++at;
  return at;
}

// The JSON parser takes a NUL byte for the end of its text: a value's text that holds one would
// read as what comes before it, while the whole message, read at once, is refused.
bool holdsNul(std::string_view text) { return text.find('\0') != npos; }

// The end of the string literal opening at `at`, past its closing quote; npos when it does not
// close before `limit` (at most the text's end).
std::size_t stringEnd(std::string_view text, std::size_t at, std::size_t limit) {
  for (std::size_t i = at + 1; i < limit; ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return npos;
}

// The end of the value starting at `at` (not its validity: the parser judges that); npos when it
// does not end before `limit` (at most the text's end; a number or word at the text's end ends
// there).
std::size_t valueEnd(std::string_view text, std::size_t at, std::size_t limit) {
  if (at >= limit) return npos;
  const char first = text[at];
  if (first == '"') return stringEnd(text, at, limit);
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
  while (i < limit && text[i] != ',' && text[i] != '}' && text[i] != ']' && !isSpace(text[i])) ++i;
  return i < limit || limit == text.size() ? i : npos;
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
  while (scanned < kSliceBytes) {
    const Progress progress = string_ ? readString(scanned) : readNext(scanned);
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

// Reads on in the string being read, with what is left of the slice; a key once read awaits its
// colon, a value joins the innermost open value.
SlicedMessage::Progress SlicedMessage::readString(std::size_t& scanned) {
  const auto progress = string_->read(text_, kSliceBytes - scanned, scanned);
  cursor_ = string_->position();
  if (progress == SlicedString::Progress::unreadable) return Progress::unreadable;
  if (progress == SlicedString::Progress::more) return Progress::more;
  std::string read = string_->take();
  string_.reset();
  if (stringIsKey_) {
    open_.back().key = std::move(read);
  } else {
    place(Json(std::move(read)));
  }
  return Progress::more;
}

// Reads what comes next at the cursor, about `kSliceBytes` of text at most: white space, the
// message's opening bracket or what may follow its closing one, or what the innermost open value
// reads next. Counts the text looked at in `scanned`.
SlicedMessage::Progress SlicedMessage::readNext(std::size_t& scanned) {
  const std::string_view view = text_;
  const std::size_t i = skipSpace(view, cursor_, std::min(view.size(), cursor_ + kSliceBytes));
  scanned += i - cursor_ + 1;
  cursor_ = i;
  if (i < view.size() && isSpace(view[i])) return Progress::more;
  if (open_.empty()) {
    if (root_->is_object()) {
      // Read: only spaces may follow, or a NUL byte, where the whole reading stops.
      if (i < view.size() && view[i] != '\0') return Progress::unreadable;
      done_ = true;
      return Progress::done;
    }
    if (i >= view.size() || view[i] != '{') return Progress::unreadable;
    if (auto problem = refusal(foundation::jsonBoundsProblem("{", bounds_, Transport::kMaxMessageValues));
        problem != Progress::more) {
      return problem;
    }
    *root_ = Json::object();
    open_.push_back({root_.get(), Next::firstMember, {}});
    cursor_ = i + 1;
    return Progress::more;
  }
  if (i >= view.size()) return Progress::unreadable;
  Open& innermost = open_.back();
  const bool isObject = innermost.value->is_object();
  switch (innermost.next) {
    case Next::firstMember:
    case Next::comma:
      if (view[i] == (isObject ? '}' : ']')) return close(i);
      if (innermost.next == Next::firstMember) return readMembers(i, scanned);
      if (view[i] != ',') return Progress::unreadable;
      if (auto problem = refusal(foundation::jsonBoundsProblem(",", bounds_, Transport::kMaxMessageValues));
          problem != Progress::more) {
        return problem;
      }
      innermost.next = Next::member;
      cursor_ = i + 1;
      return Progress::more;
    case Next::member:
      return readMembers(i, scanned);
    case Next::colon:
      if (view[i] != ':') return Progress::unreadable;
      innermost.next = Next::value;
      cursor_ = i + 1;
      return Progress::more;
    case Next::value:
      return readValue(i, scanned);
  }
  return Progress::unreadable;
}

// Reads the members of the innermost open value from `first`, as many as end within about
// `kSliceBytes` of text, in one parse; or, when the first does not, starts reading it in parts.
SlicedMessage::Progress SlicedMessage::readMembers(std::size_t first, std::size_t& scanned) {
  const std::string_view view = text_;
  Open& innermost = open_.back();
  Json& container = *innermost.value;
  const bool isObject = container.is_object();
  const std::size_t limit = std::min(view.size(), first + kSliceBytes);
  // The end of the last member that ends within the limit, and how far the reading looked.
  std::size_t end = npos;
  std::size_t looked = limit;
  for (std::size_t at = first;;) {
    std::size_t valueAt = at;
    if (isObject) {
      if (view[at] != '"') return Progress::unreadable;
      const std::size_t keyEnd = stringEnd(view, at, limit);
      if (keyEnd == npos) break;
      valueAt = skipSpace(view, keyEnd, limit);
      if (valueAt >= limit) break;
      if (view[valueAt] != ':') return Progress::unreadable;
      valueAt = skipSpace(view, valueAt + 1, limit);
    }
    const std::size_t memberEnd = valueEnd(view, valueAt, limit);
    if (memberEnd == npos) break;
    // An empty value (a comma or bracket where one should be) would vanish in the run's parse.
    if (memberEnd == valueAt) return Progress::unreadable;
    end = memberEnd;
    const std::size_t next = skipSpace(view, end, limit);
    if (next >= limit) break;
    if (view[next] != ',') {
      looked = next;
      break;
    }
    at = skipSpace(view, next + 1, limit);
    if (at >= limit) break;
  }
  scanned += looked - first;
  if (end == npos) {
    // The first member does not end within the limit: it is read in parts, its key first.
    if (!isObject) return readValue(first, scanned);
    if (view[first] != '"') return Progress::unreadable;
    string_.emplace(first);
    stringIsKey_ = true;
    innermost.next = Next::colon;
    return Progress::more;
  }
  const std::string_view members = view.substr(first, end - first);
  if (holdsNul(members)) return Progress::unreadable;
  if (auto problem = refusal(foundation::jsonBoundsProblem(members, bounds_, Transport::kMaxMessageValues));
      problem != Progress::more) {
    return problem;
  }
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
    makeRoom(list, values.size(), end);
    list.insert(list.end(), std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
  }
  innermost.next = Next::comma;
  cursor_ = end;
  return Progress::more;
}

// Reads the value at `at` of a member read in parts: opens an object or array, starts reading a
// string, or reads a number or word (true, false, null) at once.
SlicedMessage::Progress SlicedMessage::readValue(std::size_t at, std::size_t& scanned) {
  const std::string_view view = text_;
  const char first = view[at];
  if (first == '{' || first == '[') return open(at);
  open_.back().next = Next::comma;
  if (first == '"') {
    string_.emplace(at);
    stringIsKey_ = false;
    return Progress::more;
  }
  // A number of `kMaxNumberBytes` ends within one byte more.
  const std::size_t end = valueEnd(view, at, std::min(view.size(), at + kMaxNumberBytes + 1));
  if (end == npos) {
    const bool number = view.substr(at, kMaxNumberBytes).find_first_not_of("0123456789+-.eE") == npos;
    return number ? Progress::numberTooLong : Progress::unreadable;
  }
  const std::string_view value = view.substr(at, end - at);
  scanned += value.size();
  if (value.empty() || holdsNul(value)) return Progress::unreadable;
  Json read = foundation::parseJson(value);
  if (read.is_discarded()) return Progress::unreadable;
  place(std::move(read));
  cursor_ = end;
  return Progress::more;
}

// Joins `value` to the innermost open value: under the key read for it, or at the end.
void SlicedMessage::place(Json value) {
  Open& innermost = open_.back();
  Json& container = *innermost.value;
  if (container.is_object()) {
    // A repeated key: the later value wins, as in the whole reading.
    container.get_ref<Json::object_t&>()[std::move(innermost.key)] = std::move(value);
    innermost.key.clear();
  } else {
    auto& list = container.get_ref<Json::array_t&>();
    makeRoom(list, 1, cursor_);
    list.push_back(std::move(value));
  }
}

// Grows `list` when `adding` more values would not fit, to what the rest of the text after `at`
// can hold at most, at once: doubling would move a million values in one turn (the system commits
// the room only as it fills).
void SlicedMessage::makeRoom(Json::array_t& list, std::size_t adding, std::size_t at) const {
  if (list.size() + adding <= list.capacity()) return;
  const std::size_t most =
      std::min((text_.size() - std::min(at, text_.size())) / 2, Transport::kMaxMessageValues - bounds_.values);
  list.reserve(list.size() + adding + most);
}

// Opens the object or array at `at`, longer than a run: its members are read as any others.
SlicedMessage::Progress SlicedMessage::open(std::size_t at) {
  if (auto problem = refusal(
          foundation::jsonBoundsProblem(std::string_view(text_).substr(at, 1), bounds_, Transport::kMaxMessageValues));
      problem != Progress::more) {
    return problem;
  }
  Open& innermost = open_.back();
  Json& container = *innermost.value;
  innermost.next = Next::comma;
  Json opened = text_[at] == '{' ? Json::object() : Json::array();
  Json* slot = nullptr;
  if (container.is_object()) {
    slot = &(container.get_ref<Json::object_t&>()[std::move(innermost.key)] = std::move(opened));
    innermost.key.clear();
  } else {
    auto& list = container.get_ref<Json::array_t&>();
    makeRoom(list, 1, at);
    list.push_back(std::move(opened));
    slot = &list.back();
  }
  open_.push_back({slot, Next::firstMember, {}});
  cursor_ = at + 1;
  return Progress::more;
}

// Closes the innermost open value at `at`.
SlicedMessage::Progress SlicedMessage::close(std::size_t at) {
  --bounds_.depth;
  // A short array gives back the room it was grown to (cheap to move); a long one keeps it.
  if (auto& value = *open_.back().value; value.is_array() && value.size() <= kDiscardValues) {
    auto& list = value.get_ref<Json::array_t&>();
    if (list.capacity() > 2 * list.size()) list.shrink_to_fit();
  }
  open_.pop_back();
  cursor_ = at + 1;
  return Progress::more;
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
  string_.reset();
  *root_ = nullptr;
  text_ = std::string();
  return true;
}

Json SlicedMessage::take() { return std::move(*root_); }

}  // namespace platform::database
