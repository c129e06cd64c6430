#pragma once

#include "Platform/Foundation/RawValue.h"

namespace otv {

// Every enumeration of the SDK gives its cases in one table (`enumCases`, next to the
// enumeration); these generic functions read it, unqualified in SDK code: `rawValue(type)`,
// `fromRawValue<OTVOverlayType>(text)`, `caseName(operation)`.
using platform::foundation::allCases;
using platform::foundation::caseName;
using platform::foundation::EnumCase;
using platform::foundation::fromRawValue;
using platform::foundation::rawValue;

}  // namespace otv
