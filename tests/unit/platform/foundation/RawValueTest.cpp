#include "Platform/Foundation/RawValue.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>

namespace otvtest {

// Two cases share a raw value: the first in table order wins when reading.
enum class Shape { circle, square, box };
constexpr std::array<platform::foundation::EnumCase<Shape>, 3> enumCases(Shape) {
  return {{{Shape::circle, "Circle", "circle"}, {Shape::square, "Square", "square"}, {Shape::box, "Square", "box"}}};
}


namespace {

using platform::foundation::allCases;
using platform::foundation::caseName;
using platform::foundation::fromRawValue;
using platform::foundation::rawValue;
using otvtest::Shape;

static_assert(platform::foundation::RawRepresentable<Shape>);
static_assert(!platform::foundation::RawRepresentable<int>);
static_assert(rawValue(Shape::square) == "Square", "usable at compile time");

TEST(RawValue, OneTableGivesRawValuesCaseNamesAndEveryCase) {
  const struct {
    Shape shape;
    std::string_view raw, name;
  } rows[] = {{Shape::circle, "Circle", "circle"}, {Shape::square, "Square", "square"}, {Shape::box, "Square", "box"}};
  for (const auto& row : rows) {
    EXPECT_EQ(rawValue(row.shape), row.raw);
    EXPECT_EQ(caseName(row.shape), row.name);
  }
  EXPECT_EQ(allCases<Shape>(), (std::array<Shape, 3>{Shape::circle, Shape::square, Shape::box}));
  EXPECT_EQ(rawValue(static_cast<Shape>(7)), "");
  EXPECT_EQ(caseName(static_cast<Shape>(7)), "");
}

TEST(RawValue, ReadingTakesTheFirstExactMatch) {
  const std::pair<std::string_view, std::optional<Shape>> cases[] = {
      {"Circle", Shape::circle}, {"Square", Shape::square}, {"circle", std::nullopt},
      {"Circle ", std::nullopt}, {"", std::nullopt},         {"box", std::nullopt},
  };
  for (const auto& [text, shape] : cases) EXPECT_EQ(fromRawValue<Shape>(text), shape) << text;
}

}  // namespace

}  // namespace otvtest
