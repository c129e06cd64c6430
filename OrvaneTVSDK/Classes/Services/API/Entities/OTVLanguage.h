#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

namespace otv {

/// The languages a player settings record can give.
enum class OTVLanguage { en };

/// "en".
std::string_view rawValue(OTVLanguage language);
/// The case whose raw value is exactly `text` (case-sensitive, untrimmed), or nothing.
std::optional<OTVLanguage> fromRawValue(std::string_view text, std::type_identity<OTVLanguage>);
std::string_view caseName(OTVLanguage language);

/// Every language in declaration order.
const std::array<OTVLanguage, 1>& OTVLanguageAllLanguages();

}  // namespace otv
