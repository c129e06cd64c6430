#include "Platform/Foundation/JsonObject.h"

#include <cmath>
#include <limits>

#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Foundation/JsonDepth.h"
#include "Platform/Foundation/JsonParse.h"

namespace platform::foundation {

namespace {

std::optional<Json> parseText(std::string_view text) {
  if (jsonBoundsProblem(text) != JsonBoundsProblem::none) return std::nullopt;
  Json parsed = parseJson(text);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

std::shared_ptr<const void> share(Json value) { return std::make_shared<const Json>(std::move(value)); }

const Json* follow(const Json& root, std::string_view keyPath) {
  const Json* node = &root;
  while (true) {
    const auto dot = keyPath.find('.');
    const std::string_view member = keyPath.substr(0, dot);
    if (!node->is_object()) return nullptr;
    const auto found = node->find(member);
    if (found == node->end()) return nullptr;
    node = &*found;
    if (dot == std::string_view::npos) break;
    keyPath.remove_prefix(dot + 1);
  }
  return node->is_null() ? nullptr : node;
}

std::optional<std::vector<JsonObject>> objectElements(const std::shared_ptr<const void>& document, const Json& array) {
  if (!array.is_array()) return std::nullopt;
  std::vector<JsonObject> elements;
  elements.reserve(array.size());
  for (const Json& element : array) {
    if (!element.is_object()) return std::nullopt;
    elements.push_back(JsonAccess::objectNode(document, element));
  }
  return elements;
}

std::optional<std::int64_t> toInteger(const Json& node) {
  switch (node.type()) {
    case Json::value_t::number_integer:
      return node.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      const auto value = node.get<std::uint64_t>();
      if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      return static_cast<std::int64_t>(value);
    }
    case Json::value_t::number_float: {
      const double value = std::trunc(node.get<double>());
      // [-2^63, 2^63): both bounds are exact doubles.
      if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return std::nullopt;
      return static_cast<std::int64_t>(value);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

const Json& JsonAccess::json(const JsonObject& object) { return *static_cast<const Json*>(object.node_.get()); }
const Json& JsonAccess::json(const JsonValue& value) { return *static_cast<const Json*>(value.node_.get()); }

JsonObject JsonAccess::objectNode(const std::shared_ptr<const void>& document, const Json& node) {
  return JsonObject(std::shared_ptr<const void>(document, &node));
}
JsonValue JsonAccess::valueNode(const std::shared_ptr<const void>& document, const Json& node) {
  return JsonValue(std::shared_ptr<const void>(document, &node));
}

std::optional<JsonObject> JsonAccess::object(Json value) {
  if (!value.is_object()) return std::nullopt;
  return JsonObject(share(std::move(value)));
}
JsonValue JsonAccess::value(Json value) { return JsonValue(share(std::move(value))); }

JsonValue::Kind JsonValue::kind() const {
  switch (JsonAccess::json(*this).type()) {
    case Json::value_t::boolean:
      return Kind::boolean;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return Kind::number;
    case Json::value_t::string:
      return Kind::text;
    case Json::value_t::array:
      return Kind::array;
    case Json::value_t::object:
      return Kind::object;
    default:
      return Kind::null;
  }
}

std::string JsonValue::dump() const {
  return JsonAccess::json(*this).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<JsonObject> JsonValue::asObject() const {
  if (!JsonAccess::json(*this).is_object()) return std::nullopt;
  return JsonAccess::objectNode(node_, JsonAccess::json(*this));
}

bool operator==(const JsonValue& lhs, const JsonValue& rhs) { return JsonAccess::json(lhs) == JsonAccess::json(rhs); }

JsonObject::JsonObject() : node_(share(Json::object())) {}

std::optional<JsonObject> JsonObject::parse(std::string_view text) {
  auto parsed = parseText(text);
  if (!parsed) return std::nullopt;
  return JsonAccess::object(std::move(*parsed));
}

std::optional<std::vector<JsonObject>> JsonObject::parseList(std::string_view text) {
  auto parsed = parseText(text);
  if (!parsed) return std::nullopt;
  auto document = share(std::move(*parsed));
  return objectElements(document, *static_cast<const Json*>(document.get()));
}

JsonValue JsonObject::asValue() const { return JsonAccess::valueNode(node_, JsonAccess::json(*this)); }

bool JsonObject::contains(std::string_view keyPath) const {
  return follow(JsonAccess::json(*this), keyPath) != nullptr;
}

std::optional<JsonValue> JsonObject::value(std::string_view keyPath) const {
  const Json* node = follow(JsonAccess::json(*this), keyPath);
  if (!node) return std::nullopt;
  return JsonAccess::valueNode(node_, *node);
}

std::optional<std::string> JsonObject::text(std::string_view keyPath) const {
  const Json* node = follow(JsonAccess::json(*this), keyPath);
  if (!node || !node->is_string()) return std::nullopt;
  return node->get<std::string>();
}

std::optional<bool> JsonObject::boolean(std::string_view keyPath) const {
  const Json* node = follow(JsonAccess::json(*this), keyPath);
  if (!node || !node->is_boolean()) return std::nullopt;
  return node->get<bool>();
}

std::optional<double> JsonObject::number(std::string_view keyPath) const {
  const Json* node = follow(JsonAccess::json(*this), keyPath);
  if (!node || !node->is_number()) return std::nullopt;
  return node->get<double>();
}

std::optional<std::int64_t> JsonObject::integer(std::string_view keyPath) const {
  const Json* node = follow(JsonAccess::json(*this), keyPath);
  if (!node) return std::nullopt;
  return toInteger(*node);
}

std::optional<JsonObject> JsonObject::object(std::string_view keyPath) const {
  const Json* node = follow(JsonAccess::json(*this), keyPath);
  if (!node || !node->is_object()) return std::nullopt;
  return JsonAccess::objectNode(node_, *node);
}

std::optional<std::vector<JsonObject>> JsonObject::objects(std::string_view keyPath) const {
  const Json* node = follow(JsonAccess::json(*this), keyPath);
  if (!node) return std::nullopt;
  return objectElements(node_, *node);
}

std::optional<std::vector<JsonValue>> JsonObject::values(std::string_view keyPath) const {
  const Json* node = follow(JsonAccess::json(*this), keyPath);
  if (!node || !node->is_array()) return std::nullopt;
  std::vector<JsonValue> elements;
  elements.reserve(node->size());
  for (const Json& element : *node) elements.push_back(JsonAccess::valueNode(node_, element));
  return elements;
}

std::optional<std::vector<std::string>> JsonObject::texts(std::string_view keyPath) const {
  const Json* node = follow(JsonAccess::json(*this), keyPath);
  if (!node || !node->is_array()) return std::nullopt;
  std::vector<std::string> words;
  for (const Json& element : *node) {
    if (element.is_string()) words.push_back(element.get<std::string>());
  }
  return words;
}

void JsonObject::read(std::string_view keyPath, std::optional<std::string>& field) const {
  if (auto found = text(keyPath)) field = std::move(found);
}
// The record's own copy of the list: a handle on the document would keep all of it (a database
// client's whole cached value, which it then copies before changing it) as long as the record.
void JsonObject::read(std::string_view keyPath, std::optional<std::vector<JsonValue>>& field) const {
  const Json* node = follow(JsonAccess::json(*this), keyPath);
  if (!node || !node->is_array()) return;
  const auto list = std::make_shared<const Json>(*node);
  std::vector<JsonValue> elements;
  elements.reserve(list->size());
  for (const Json& element : *list) elements.push_back(JsonAccess::valueNode(list, element));
  field = std::move(elements);
}
void JsonObject::read(std::string_view keyPath, bool& field) const {
  if (auto found = boolean(keyPath)) field = *found;
}
void JsonObject::read(std::string_view keyPath, double& field) const {
  if (auto found = number(keyPath)) field = *found;
}
void JsonObject::read(std::string_view keyPath, std::int64_t& field) const {
  if (auto found = integer(keyPath)) field = *found;
}
void JsonObject::read(std::string_view keyPath, std::optional<std::int64_t>& field) const {
  if (auto found = integer(keyPath)) field = found;
}

}  // namespace platform::foundation
