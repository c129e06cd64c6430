#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace platform::foundation {

/// One row of an enumeration's table: the case, what it travels as (its raw value: a text, or
/// an integer for `Raw` = std::int64_t) and its name in code (for log lines). An enumeration that
/// travels as nothing gives its names as raw values.
template <class E, class Raw = std::string_view>
struct EnumCase {
  E value;
  Raw raw;
  std::string_view name;
};

/// An enumeration with a table of its cases. Its namespace provides, found by
/// argument-dependent lookup, the table itself and nothing else:
///   constexpr std::array<EnumCase<E>, N> enumCases(E);  // every case once, in declaration order
/// The functions below then give every such enumeration its raw values and case names.
template <class E>
concept RawRepresentable = std::is_enum_v<E> && requires(E value) {
  { enumCases(value).size() } -> std::convertible_to<std::size_t>;
  { enumCases(value)[0].value } -> std::convertible_to<E>;
  { enumCases(value)[0].name } -> std::convertible_to<std::string_view>;
};

/// The type of an enumeration's raw values.
template <RawRepresentable E>
using RawValueType = std::remove_cvref_t<decltype(enumCases(E{})[0].raw)>;

/// An enumeration whose raw values are texts (what JSON and settings carry).
template <class E>
concept TextRepresentable = RawRepresentable<E> && std::same_as<RawValueType<E>, std::string_view>;

/// The case's raw value (empty, or 0, for a value outside the table).
template <RawRepresentable E>
constexpr RawValueType<E> rawValue(E value) {
  for (const auto& row : enumCases(E{})) {
    if (row.value == value) return row.raw;
  }
  return {};
}

/// The first case, in table order, whose raw value is exactly `raw` (a text: case-sensitive,
/// untrimmed), or nothing.
template <RawRepresentable E>
constexpr std::optional<E> fromRawValue(const RawValueType<E>& raw) {
  for (const auto& row : enumCases(E{})) {
    if (row.raw == raw) return row.value;
  }
  return std::nullopt;
}

/// The case's name in code (empty for a value outside the table).
template <RawRepresentable E>
constexpr std::string_view caseName(E value) {
  for (const auto& row : enumCases(E{})) {
    if (row.value == value) return row.name;
  }
  return {};
}

/// Every case, in table order.
template <RawRepresentable E>
constexpr auto allCases() {
  constexpr auto table = enumCases(E{});
  std::array<E, table.size()> cases{};
  for (std::size_t i = 0; i < table.size(); ++i) cases[i] = table[i].value;
  return cases;
}

}  // namespace platform::foundation
