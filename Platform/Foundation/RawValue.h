#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace platform::foundation {

/// An enumeration that travels as text. Its namespace provides, found by argument-dependent lookup:
///   std::optional<E> fromRawValue(std::string_view text, std::type_identity<E>);  // exact, case-sensitive
///   std::string_view rawValue(E value);
template <class E>
concept RawRepresentable = std::is_enum_v<E> && requires(std::string_view text, E value) {
  { fromRawValue(text, std::type_identity<E>{}) } -> std::same_as<std::optional<E>>;
  { rawValue(value) } -> std::convertible_to<std::string_view>;
};

/// The case whose raw value is exactly `text`, or nothing.
template <RawRepresentable E>
std::optional<E> fromRawValue(std::string_view text) {
  return fromRawValue(text, std::type_identity<E>{});
}

/// One row of an enumeration's table: the case, its raw text and its name in code (for logs).
template <class E>
struct EnumCase {
  E value;
  std::string_view raw;
  std::string_view name;
};

/// The first case, in table order, whose raw text equals `text` exactly.
template <class E, std::size_t N>
std::optional<E> caseWithRawValue(const EnumCase<E> (&cases)[N], std::string_view text) {
  for (const auto& row : cases) {
    if (row.raw == text) return row.value;
  }
  return std::nullopt;
}

template <class E, std::size_t N>
std::string_view rawValueOfCase(const EnumCase<E> (&cases)[N], E value) {
  for (const auto& row : cases) {
    if (row.value == value) return row.raw;
  }
  return {};
}

template <class E, std::size_t N>
std::string_view nameOfCase(const EnumCase<E> (&cases)[N], E value) {
  for (const auto& row : cases) {
    if (row.value == value) return row.name;
  }
  return {};
}

}  // namespace platform::foundation
