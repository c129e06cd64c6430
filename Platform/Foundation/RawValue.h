#pragma once

#include <concepts>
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

}  // namespace platform::foundation
