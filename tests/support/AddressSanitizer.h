#pragma once

namespace otvtest {

/// Whether this program runs under AddressSanitizer: several times slower by design, with a leak
/// scan at exit, and holding freed memory back. Checks of time and memory loosen or only print there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

}  // namespace otvtest
