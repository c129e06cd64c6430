#include "Platform/UI/Graphemes.h"

#include <pango/pango.h>

#include <algorithm>

namespace platform::ui {

namespace {

// Pango counts bytes in an int: longer runs are read in pieces cut between code points.
constexpr std::size_t kLargestPiece = std::size_t(1) << 30;

// Appends the cluster starts of a valid UTF-8 run that begins at `base`.
void appendValidRun(std::string_view run, std::size_t base, std::vector<std::size_t>& starts) {
  while (run.size() > kLargestPiece) {
    const char* cut = g_utf8_find_prev_char(run.data(), run.data() + kLargestPiece);
    const auto length = static_cast<std::size_t>(cut - run.data());
    appendValidRun(run.substr(0, length), base, starts);
    run.remove_prefix(length);
    base += length;
  }
  if (run.empty()) return;
  const glong characters = g_utf8_strlen(run.data(), static_cast<gssize>(run.size()));
  std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(characters) + 1);
  pango_get_log_attrs(run.data(), static_cast<int>(run.size()), -1, pango_language_from_string("en"), attrs.data(),
                      static_cast<int>(attrs.size()));
  const char* position = run.data();
  for (glong i = 0; i < characters; ++i) {
    if (attrs[static_cast<std::size_t>(i)].is_cursor_position) {
      starts.push_back(base + static_cast<std::size_t>(position - run.data()));
    }
    position = g_utf8_next_char(position);
  }
}

}  // namespace

std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
  std::vector<std::size_t> starts;
  std::size_t offset = 0;
  while (offset < text.size()) {
    const char* end = nullptr;
    const std::string_view rest = text.substr(offset);
    g_utf8_validate(rest.data(), static_cast<gssize>(rest.size()), &end);
    const std::size_t validLength = static_cast<std::size_t>(end - rest.data());
    appendValidRun(rest.substr(0, validLength), offset, starts);
    offset += validLength;
    if (offset < text.size()) starts.push_back(offset++);  // one bad byte (or a NUL) on its own
  }
  starts.push_back(text.size());
  return starts;
}

bool beginsWithCharacters(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  if (prefix.empty() || text.size() == prefix.size()) return true;
  // Between two ASCII characters only CR LF stays together.
  const auto last = static_cast<unsigned char>(prefix.back());
  const auto next = static_cast<unsigned char>(text[prefix.size()]);
  if (last < 0x80 && next < 0x80) return !(last == '\r' && next == '\n');
  // Otherwise it depends on what comes before and on the one code point after.
  const char* end = text.data() + text.size();
  const char* after = g_utf8_find_next_char(text.data() + prefix.size(), end);
  const std::size_t length = after == nullptr ? text.size() : static_cast<std::size_t>(after - text.data());
  const auto boundaries = graphemeBoundaries(text.substr(0, length));
  return std::binary_search(boundaries.begin(), boundaries.end(), prefix.size());
}

}  // namespace platform::ui
