#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform::foundation {

class JsonObject;

/// Read-only handle on one JSON value inside a parsed document. Copies share the document,
/// which lives as long as any handle on a part of it.
class JsonValue {
 public:
  enum class Kind { null, boolean, number, text, array, object };

  Kind kind() const;
  /// Compact JSON text of the value.
  std::string dump() const;
  /// The value as an object handle, when it is a JSON object.
  std::optional<JsonObject> asObject() const;

  /// Equal JSON values (numbers compare by value, objects by members).
  friend bool operator==(const JsonValue& lhs, const JsonValue& rhs);

 private:
  friend struct JsonAccess;
  explicit JsonValue(std::shared_ptr<const void> node) : node_(std::move(node)) {}
  std::shared_ptr<const void> node_;  // points at a node of a shared document
};

}  // namespace platform::foundation
