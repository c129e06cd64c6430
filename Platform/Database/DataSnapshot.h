#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/JsonValue.h"

namespace platform::database {

/// The value of one location at one moment, as an observer receives it. Cheap to copy: the
/// value is shared with the client's cache, never changed.
class DataSnapshot {
 public:
  DataSnapshot(std::optional<std::string> key, foundation::JsonValue value)
      : key_(std::move(key)), value_(std::move(value)) {}

  /// The location's last key (none for the root).
  const std::optional<std::string>& key() const { return key_; }
  /// Whether the location holds a value (its value is not null).
  bool exists() const { return value_.kind() != foundation::JsonValue::Kind::null; }
  /// The value: null when absent, else an object, a list, a text, a number or a boolean.
  const foundation::JsonValue& value() const { return value_; }
  /// The value read as a whole number: a boolean as 0 or 1, a number without fraction as itself;
  /// nothing for anything else.
  std::optional<std::int64_t> integerValue() const;

 private:
  std::optional<std::string> key_;
  foundation::JsonValue value_;
};

}  // namespace platform::database
