#pragma once

#include <string>
#include <vector>

namespace platform::ui {

/// Underline of a run of text.
enum class UnderlineStyle { none, single };

/// One run of styled plain text.
struct TextRun {
  std::string text;
  UnderlineStyle underline = UnderlineStyle::none;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

/// Plain text in runs that carry their own underline; font and colour come from the label.
struct AttributedText {
  std::vector<TextRun> runs;

  /// The runs' texts joined.
  std::string string() const {
    std::string joined;
    for (const auto& run : runs) joined += run.text;
    return joined;
  }
  friend bool operator==(const AttributedText&, const AttributedText&) = default;
};

}  // namespace platform::ui
