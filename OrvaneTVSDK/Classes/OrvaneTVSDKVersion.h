#pragma once

namespace otv {

/// The SDK's version, "major.minor.patch".
const char* sdkVersion();

}  // namespace otv
