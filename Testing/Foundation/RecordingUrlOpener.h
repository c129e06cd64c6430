#pragma once

#include <vector>

#include "Platform/Foundation/UrlOpener.h"

namespace platform::foundation {

/// A URL opener for tests: records every URL it is asked to open and opens nothing.
class RecordingUrlOpener final : public UrlOpener {
 public:
  /// Records `url`; returns `accepts` (true unless a test changed it).
  bool open(const Url& url) override {
    opened_.push_back(url);
    return accepts;
  }
  const std::vector<Url>& opened() const { return opened_; }

  bool accepts = true;

 private:
  std::vector<Url> opened_;
};

}  // namespace platform::foundation
