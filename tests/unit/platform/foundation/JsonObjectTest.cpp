/*
 * Tests how JsonObject reads JSON into typed fields, follows dotted key paths, parses only objects
 * or lists of objects, and refuses over-deep or over-large text. Record reads the single key "v"
 * into a field of every kind. Decoding one JSON value therefore shows which kinds it fills, while
 * every other field keeps its default. The handle tests show that objects and values taken from a
 * document stay readable after it is gone, and do not keep the parsed document alive.
 */
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonObject.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Foundation/JsonDepth.h"

namespace otvtest {

enum class Colour { red, darkBlue };

// Gives each Colour two names. The policy cases show that JSON text is matched, case-sensitively
// and exactly, against the middle one: "dark_blue" gives darkBlue, while "Red" and "red " give
// nothing.
constexpr std::array<platform::foundation::EnumCase<Colour>, 2> enumCases(Colour) {
  return {{{Colour::red, "red", "red"}, {Colour::darkBlue, "dark_blue", "darkBlue"}}};
}

struct Inner {
  std::optional<std::string> name;
  // A missing or non-string "name" leaves the field nullopt.
  explicit Inner(const platform::foundation::JsonObject& json) { json.read("name", name); }
  friend bool operator==(const Inner&, const Inner&) = default;
};

// One field of every kind the mapper offers.
struct Record {
  std::optional<std::string> text;
  std::optional<std::vector<platform::foundation::JsonValue>> values;
  bool flag = false;
  double number = 0;
  std::int64_t integer = 0;
  std::optional<std::int64_t> maybeInteger;
  std::optional<Inner> inner;
  std::shared_ptr<Inner> shared;
  std::optional<std::vector<Inner>> list;
  Colour colour = Colour::red;
  std::optional<Colour> maybeColour;
  std::optional<std::vector<Colour>> colours;

  // Every read targets the same key, so a field whose kind the value doesn't match keeps its
  // initial value.
  explicit Record(const platform::foundation::JsonObject& json) {
    json.read("v", text);
    json.read("v", values);
    json.read("v", flag);
    json.read("v", number);
    json.read("v", integer);
    json.read("v", maybeInteger);
    json.read("v", inner);
    json.read("v", shared);
    json.read("v", list);
    json.read("v", colour);
    json.read("v", maybeColour);
    json.read("v", colours);
  }
};

}  // namespace otvtest

namespace {

using otvtest::Colour;
using otvtest::Record;
using platform::foundation::JsonObject;

// Wraps the value as {"v": ...}. If parsing fails, the test is flagged and an empty object is read
// instead, so every field keeps its default.
Record decode(const std::string& value) {
  auto json = JsonObject::parse(R"({"v": )" + value + "}");
  EXPECT_TRUE(json.has_value()) << value;
  return Record(json.value_or(JsonObject()));
}

// The mapper's type policy: what each JSON value gives to each kind of field.
struct PolicyCase {
  std::string json;
  std::optional<std::string> text;
  bool flag;
  double number;
  std::optional<std::int64_t> integer;
  bool nested;                      // optional and shared nested record present
  std::optional<std::size_t> list;  // list of records: element count
  // Element count of the list of raw values, whatever kind each element is.
  std::optional<std::size_t> values;
  std::optional<Colour> colour;
  std::optional<std::vector<Colour>> colours;
};

// Worked cases: "2.9" gives number 2.9 and integer 2, and "-2.9" gives -2, so the fraction is
// dropped toward zero. "9223372036854775808" is one past INT64_MAX and "1e19" is out of range, so
// no integer is set. "[{}, 3]" gives two raw values but no record list, because 3 is not an
// object. In the colour list, only the exact names survive, giving darkBlue and red.
TEST(JsonObjectTypePolicy, EachJsonValueFillsOnlyTheKindsItMatches) {
  const std::vector<PolicyCase> cases = {
      {"null", {}, false, 0, {}, false, {}, {}, {}, {}},
      {R"("red")", "red", false, 0, {}, false, {}, {}, Colour::red, {}},
      {R"("dark_blue")", "dark_blue", false, 0, {}, false, {}, {}, Colour::darkBlue, {}},
      {R"("Red")", "Red", false, 0, {}, false, {}, {}, {}, {}},
      {R"("red ")", "red ", false, 0, {}, false, {}, {}, {}, {}},
      {R"("")", "", false, 0, {}, false, {}, {}, {}, {}},
      {R"("12")", "12", false, 0, {}, false, {}, {}, {}, {}},
      {"true", {}, true, 0, {}, false, {}, {}, {}, {}},
      {"false", {}, false, 0, {}, false, {}, {}, {}, {}},
      {"1", {}, false, 1, 1, false, {}, {}, {}, {}},
      {"-42", {}, false, -42, -42, false, {}, {}, {}, {}},
      {"2.9", {}, false, 2.9, 2, false, {}, {}, {}, {}},
      {"-2.9", {}, false, -2.9, -2, false, {}, {}, {}, {}},
      {"1e3", {}, false, 1000, 1000, false, {}, {}, {}, {}},
      {"9223372036854775807", {}, false, 9223372036854775807.0, INT64_MAX, false, {}, {}, {}, {}},
      {"-9223372036854775808", {}, false, -9223372036854775808.0, INT64_MIN, false, {}, {}, {}, {}},
      {"9223372036854775808", {}, false, 9223372036854775808.0, {}, false, {}, {}, {}, {}},
      {"1e19", {}, false, 1e19, {}, false, {}, {}, {}, {}},
      {"-1e300", {}, false, -1e300, {}, false, {}, {}, {}, {}},
      {"{}", {}, false, 0, {}, true, {}, {}, {}, {}},
      {R"({"name": "x"})", {}, false, 0, {}, true, {}, {}, {}, {}},
      {"[]", {}, false, 0, {}, false, 0, 0, {}, std::vector<Colour>{}},
      {R"([{}, {"name": "b"}])", {}, false, 0, {}, false, 2, 2, {}, std::vector<Colour>{}},
      {R"([{}, 3])", {}, false, 0, {}, false, {}, 2, {}, std::vector<Colour>{}},
      {R"(["dark_blue", "green", 1, null, "red", "RED"])",
       {},
       false,
       0,
       {},
       false,
       {},
       6,
       {},
       std::vector<Colour>{Colour::darkBlue, Colour::red}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Record record = decode(c.json);
    EXPECT_EQ(record.text, c.text);
    EXPECT_EQ(record.flag, c.flag);
    EXPECT_EQ(record.number, c.number);
    // A plain integer field keeps 0 when the value yields no integer.
    EXPECT_EQ(record.integer, c.integer.value_or(0));
    EXPECT_EQ(record.maybeInteger, c.integer);
    EXPECT_EQ(record.inner.has_value(), c.nested);
    EXPECT_EQ(record.shared != nullptr, c.nested);
    EXPECT_EQ(record.list ? std::optional(record.list->size()) : std::nullopt, c.list);
    EXPECT_EQ(record.values ? std::optional(record.values->size()) : std::nullopt, c.values);
    // A plain enum field keeps its initial red when no case matches.
    EXPECT_EQ(record.colour, c.colour.value_or(Colour::red));
    EXPECT_EQ(record.maybeColour, c.colour);
    EXPECT_EQ(record.colours, c.colours);
  }
}

// A path splits at each '.' and descends only through objects. Null, strings and arrays end it,
// and an array index ("a.l.0.c") is not followed. The literal key "a.b" is never reached, because
// "a.b" resolves to the nested object. The empty path names the empty key.
TEST(JsonObjectKeyPaths, FollowMembersThroughNestedObjectsOnly) {
  const auto json = JsonObject::parse(
      R"({"a": {"b": {"c": "deep"}, "n": null, "s": "text", "l": [{"c": "x"}]}, "a.b": "literal", "": "empty"})");
  ASSERT_TRUE(json);
  struct Case {
    std::string path;
    std::optional<std::string> text;
    bool present;
  };
  const std::vector<Case> cases = {
      {"a.b.c", "deep", true}, {"a.b", {}, true},    {"a.x.c", {}, false}, {"x.b.c", {}, false},
      {"a.n", {}, false},      {"a.n.c", {}, false}, {"a.s.c", {}, false}, {"a.l.c", {}, false},
      {"a.l.0.c", {}, false},  {"a..b", {}, false},  {"", "empty", true},  {"a.b.c.d", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // text() gives nullopt when the value is present but not a string, as for "a.b", which is an
    // object.
    EXPECT_EQ(json->text(c.path), c.text);
    EXPECT_EQ(json->contains(c.path), c.present);
  }
}

// parse takes exactly one top-level object, with whitespace around it allowed. Arrays, scalars,
// trailing commas, single quotes, NaN and a second document are refused.
TEST(JsonObjectParsing, OnlyObjectsAndArraysOfObjectsAreAccepted) {
  for (const char* text : {"{}", R"({"a": 1})", " \n{\"a\": [1, {\"b\": null}]}\t"}) {
    EXPECT_TRUE(JsonObject::parse(text)) << text;
  }
  for (const char* text :
       {"", "[]", "[{}]", "1", "\"x\"", "null", "{", "{\"a\":}", "{} {}", "{'a': 1}", "{\"a\": 1,}", "{\"a\": NaN}"}) {
    EXPECT_FALSE(JsonObject::parse(text)) << text;
  }

  // parseList takes an array whose elements are all objects; an empty array is accepted.
  const auto list = JsonObject::parseList(R"([{"n": 1}, {}, {"n": 3}])");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].integer("n"), 1);
  EXPECT_EQ((*list)[2].integer("n"), 3);
  EXPECT_TRUE(JsonObject::parseList("[]").has_value());
  for (const char* text : {"{}", "[{}, 1]", "[null]", "[[]]", "[", "x"}) {
    EXPECT_FALSE(JsonObject::parseList(text)) << text;
  }
}

TEST(JsonObjectParsing, RefusesPathologicallyDeepDocumentsWithoutCrashing) {
  // A hundred thousand nested arrays are refused, while two hundred are accepted.
  const std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_FALSE(JsonObject::parse(deep));
  const std::string nested = "{\"a\":" + std::string(200, '[') + std::string(200, ']') + "}";
  EXPECT_TRUE(JsonObject::parse(nested));
  // Brackets inside strings do not count.
  EXPECT_TRUE(JsonObject::parse("{\"a\": \"" + std::string(5000, '[') + "\\\"\"}"));
}

// Parsing costs per value: text holding more values than the bound is refused before it is
// parsed, however short it is. Commas inside strings do not count.
TEST(JsonObjectParsing, RefusesDocumentsWithMoreValuesThanTheBound) {
  using platform::foundation::kMaxJsonValues;
  // For count zeros this gives 2 brackets plus count - 1 commas, that is count + 1 counted tokens.
  // count = kMaxJsonValues - 1 gives exactly kMaxJsonValues, which is accepted, and one more
  // number is refused.
  const auto numbers = [](std::size_t count) {
    std::string text = "{\"a\":[0";
    for (std::size_t i = 1; i < count; ++i) text += ",0";
    return text + "]}";
  };
  // 1 + count + (count - 1) = 2 × count tokens. kMaxJsonValues / 2 objects therefore stay within
  // the bound, and one more object goes past it.
  const auto objects = [](std::size_t count) {
    std::string text = "[{}";
    for (std::size_t i = 1; i < count; ++i) text += ",{}";
    return text + "]";
  };
  // Two opening brackets and count - 1 commas.
  EXPECT_TRUE(JsonObject::parse(numbers(kMaxJsonValues - 1)));
  EXPECT_FALSE(JsonObject::parse(numbers(kMaxJsonValues)));
  // One bracket for the list, one per object, count - 1 commas.
  EXPECT_TRUE(JsonObject::parseList(objects(kMaxJsonValues / 2)));
  EXPECT_FALSE(JsonObject::parseList(objects(kMaxJsonValues / 2 + 1)));
  // Twice the bound in commas, all inside one string, which counts as a single value.
  EXPECT_TRUE(JsonObject::parse("{\"a\": \"" + std::string(2 * kMaxJsonValues, ',') + "\"}"));
}

TEST(JsonObjectHandles, OutliveTheirDocumentAndWrapInMemoryValues) {
  std::optional<JsonObject> inner;
  std::optional<platform::foundation::JsonValue> value;
  {
    auto json = JsonObject::parse(R"({"a": {"b": "kept"}, "list": [1, "two", {"x": false}]})");
    // Both handles are taken inside the block and used after the parsed document has gone out of
    // scope.
    inner = json->object("a");
    value = json->values("list")->at(2);
  }
  EXPECT_EQ(inner->text("b"), "kept");
  EXPECT_EQ(value->kind(), platform::foundation::JsonValue::Kind::object);
  // dump() writes compact text with no spaces.
  EXPECT_EQ(value->dump(), R"({"x":false})");
  EXPECT_EQ(value->asObject()->boolean("x"), false);

  // JsonAccess::object wraps an in-memory Json. Only an object gives a handle, so the array below
  // gives none.
  const auto wrapped = platform::foundation::JsonAccess::object(platform::foundation::Json{{"id", "o1"}, {"n", 3.5}});
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->text("id"), "o1");
  // 3.5 read as an integer gives 3, the same truncation as in the policy cases.
  EXPECT_EQ(wrapped->integer("n"), 3);
  EXPECT_FALSE(platform::foundation::JsonAccess::object(platform::foundation::Json::array()));
  // Equality is by value and ignores member order.
  EXPECT_EQ(*wrapped, *JsonObject::parse(R"({"n": 3.5, "id": "o1"})"));
}

// A record read from a part of a large document (a database client's cached value, shared with
// the snapshots it delivers) keeps none of the document once its handles are gone, whatever field
// kinds it has: the document goes, and the record's values stay.
TEST(JsonObjectHandles, ARecordKeepsNothingOfTheDocumentItWasReadFrom) {
  auto document = std::make_shared<const platform::foundation::Json>(platform::foundation::Json::parse(
      R"({"records": {"r1": {"v": [1, "two", {"x": false}]}, "r2": {"v": {"name": "in"}}}, "other": [1, 2]})"));
  // Observes the document without owning it, so expiry shows that nothing else holds it.
  const std::weak_ptr<const platform::foundation::Json> watched = document;
  std::optional<Record> list;
  std::optional<Record> nested;
  {
    // objectNode takes the owning pointer together with a node inside it. After the reset, only
    // handles like this one can keep the document alive.
    const auto records = platform::foundation::JsonAccess::objectNode(document, (*document)["records"]);
    document.reset();
    list.emplace(*records.object("r1"));
    nested.emplace(*records.object("r2"));
  }
  // Passes only if the records copied what they read: the handle is gone at the end of the block,
  // and the document must be freed with it.
  EXPECT_TRUE(watched.expired()) << "a record holds the document it was read from";
  ASSERT_TRUE(list->values);
  ASSERT_EQ(list->values->size(), 3u);
  EXPECT_EQ(list->values->at(1).dump(), R"("two")");
  EXPECT_EQ(list->values->at(2).asObject()->boolean("x"), false);
  ASSERT_TRUE(nested->inner && nested->shared);
  EXPECT_EQ(nested->inner->name, "in");
  EXPECT_EQ(nested->shared->name, "in");
}

}  // namespace
