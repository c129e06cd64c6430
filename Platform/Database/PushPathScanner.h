#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::database {

/// Finds the path of a data push ("p" of the body "b" of the data message "d", wherever it stands
/// among its members) in the text of a message fed piece by piece, holding nothing else of it: a
/// message too long to be kept still says which location it was for.
class PushPathScanner {
 public:
  /// The longest path kept, as written (escapes included); the service's paths are far shorter.
  static constexpr std::size_t kMaxPathBytes = 4096;

  /// Reads the next piece of the text.
  void feed(std::string_view piece);
  /// Whether the text so far cannot be the beginning of a message (an object).
  bool isHopeless() const { return hopeless_; }
  /// Whether the outermost object closed.
  bool isComplete() const { return complete_; }
  /// The push's path once read (the last one written, as a reading of the whole would take).
  const std::optional<std::string>& path() const { return path_; }

 private:
  // Of the first levels only: whether each open value is an object, and the key read last in it.
  struct Level {
    bool isObject;
    std::string key;
  };
  void stringEnded();

  int depth_ = 0;
  std::vector<Level> levels_;
  bool inString_ = false;
  bool escaped_ = false;
  // Whether the string being read is a key, and whether it is kept (a key or the path, short).
  bool stringIsKey_ = false;
  bool keeping_ = false;
  std::string kept_;
  // In an object: whether the next string is a key.
  bool expectKey_ = false;
  bool started_ = false;
  bool hopeless_ = false;
  bool complete_ = false;
  std::optional<std::string> path_;
};

}  // namespace platform::database
