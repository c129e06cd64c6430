#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/JsonValue.h"
#include "Platform/Foundation/RawValue.h"

namespace platform::foundation {

/// A record that decodes itself from one JSON object: `explicit R(const JsonObject& json)`.
template <class R>
concept JsonDecodable = std::constructible_from<R, const JsonObject&>;

/// Read-only handle on one JSON object, the input of every record's decoding constructor.
/// Copies share the parsed document. Nothing here throws.
///
/// Keys are member names or dotted paths ("thumbnail.url") through nested objects; a path
/// whose member is missing, or reaches through a value that is not an object, is missing.
/// JSON null counts as missing everywhere.
///
/// Type policy, the same for every record:
/// - text only from a JSON string; boolean only from a JSON boolean;
/// - float from any JSON number; integer from any JSON number inside the signed 64-bit range,
///   a fraction truncated toward zero;
/// - a nested record only from an object; a list of records only from an array whose elements
///   are all objects; a list of plain values from any array;
/// - an enumeration from a string naming a case exactly; a list of enumerations keeps the known
///   texts in order and drops everything else.
/// A value of another type leaves the field as it was (its default).
class JsonObject {
 public:
  /// An empty object.
  JsonObject();

  /// Parses JSON text whose top level is an object; nothing for invalid JSON, another value, or
  /// text past the bounds of JsonDepth.h (too deep, too many values), which is not parsed.
  static std::optional<JsonObject> parse(std::string_view text);
  /// Parses JSON text whose top level is an array of objects (one handle per element, in order);
  /// nothing for invalid JSON, another value, an element that is not an object, or text past the
  /// bounds of JsonDepth.h.
  static std::optional<std::vector<JsonObject>> parseList(std::string_view text);

  /// Whether the key or key path names a value other than null.
  bool contains(std::string_view keyPath) const;
  /// The value under the key or key path (never null).
  std::optional<JsonValue> value(std::string_view keyPath) const;
  /// This object as a value.
  JsonValue asValue() const;

  std::optional<std::string> text(std::string_view keyPath) const;
  std::optional<bool> boolean(std::string_view keyPath) const;
  std::optional<double> number(std::string_view keyPath) const;
  std::optional<std::int64_t> integer(std::string_view keyPath) const;
  std::optional<JsonObject> object(std::string_view keyPath) const;
  /// The elements of an array whose elements are all objects.
  std::optional<std::vector<JsonObject>> objects(std::string_view keyPath) const;
  /// The elements of any array.
  std::optional<std::vector<JsonValue>> values(std::string_view keyPath) const;
  /// The string elements of any array, in order; other elements are left out.
  std::optional<std::vector<std::string>> texts(std::string_view keyPath) const;

  // Key-table operations: a present value of the field's kind sets the field; anything else
  // leaves it unchanged. What they store holds nothing of this document (a list of plain values
  // is copied), so a record never keeps the document it was read from.
  void read(std::string_view keyPath, std::optional<std::string>& field) const;
  void read(std::string_view keyPath, std::optional<std::vector<JsonValue>>& field) const;
  void read(std::string_view keyPath, bool& field) const;
  void read(std::string_view keyPath, double& field) const;
  void read(std::string_view keyPath, std::int64_t& field) const;
  void read(std::string_view keyPath, std::optional<std::int64_t>& field) const;

  /// Nested value record.
  template <JsonDecodable R>
  void read(std::string_view keyPath, std::optional<R>& field) const {
    if (auto nested = object(keyPath)) field.emplace(*nested);
  }
  /// Nested shared record: a new object.
  template <JsonDecodable R>
  void read(std::string_view keyPath, std::shared_ptr<R>& field) const {
    if (auto nested = object(keyPath)) field = std::make_shared<R>(*nested);
  }
  /// List of records, one per element, in the array's order.
  template <JsonDecodable R>
  void read(std::string_view keyPath, std::optional<std::vector<R>>& field) const {
    auto elements = objects(keyPath);
    if (!elements) return;
    std::vector<R> records;
    records.reserve(elements->size());
    for (const auto& element : *elements) records.emplace_back(element);
    field = std::move(records);
  }
  /// Enumeration: a text naming no case leaves the field unchanged.
  template <TextRepresentable E>
  void read(std::string_view keyPath, E& field) const {
    if (auto found = enumeration<E>(keyPath)) field = *found;
  }
  template <TextRepresentable E>
  void read(std::string_view keyPath, std::optional<E>& field) const {
    if (auto found = enumeration<E>(keyPath)) field = *found;
  }
  template <TextRepresentable E>
  void read(std::string_view keyPath, std::optional<std::vector<E>>& field) const {
    auto words = texts(keyPath);
    if (!words) return;
    std::vector<E> cases;
    for (const auto& word : *words) {
      if (auto found = fromRawValue<E>(word)) cases.push_back(*found);
    }
    field = std::move(cases);
  }

  friend bool operator==(const JsonObject& lhs, const JsonObject& rhs) { return lhs.asValue() == rhs.asValue(); }

 private:
  friend struct JsonAccess;
  explicit JsonObject(std::shared_ptr<const void> node) : node_(std::move(node)) {}

  template <TextRepresentable E>
  std::optional<E> enumeration(std::string_view keyPath) const {
    auto word = text(keyPath);
    if (!word) return std::nullopt;
    return fromRawValue<E>(*word);
  }

  std::shared_ptr<const void> node_;  // an object node of a shared document
};

}  // namespace platform::foundation
