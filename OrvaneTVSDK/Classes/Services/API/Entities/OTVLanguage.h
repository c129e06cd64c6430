#pragma once

#include <array>

#include "Common/RawRepresentable.h"

namespace otv {

/// The languages a player settings record can give.
enum class OTVLanguage { en };

/// Raw values "en".
constexpr std::array<EnumCase<OTVLanguage>, 1> enumCases(OTVLanguage) {
  return {{
      {OTVLanguage::en, "en", "en"},
  }};
}

/// Every language in declaration order.
inline const std::array<OTVLanguage, 1>& OTVLanguageAllLanguages() {
  static constexpr auto kAll = allCases<OTVLanguage>();
  return kAll;
}

}  // namespace otv
