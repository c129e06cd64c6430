#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::database {

/// The service's order of child keys, the order child events come in:
///
/// - Integer keys first, by value. A key is an integer when it is an optional "-", any number of
///   leading zeros, then 1 to 10 ASCII decimal digits, and its value lies in the signed 32-bit
///   range: "01", "007", "-0" (the value 0), "-007" and "0000000000012" are integers; "+1",
///   "1.0", " 1" and "" are not; "2147483647" and "-2147483648" are, "2147483648" is not.
/// - Integer keys of one value ("1" and "01"; "0", "-0" and "00") by length, the shorter first;
///   of one value and length ("-0" and "00"), which the service leaves unsaid, by bytes.
/// - Then every other key, by its UTF-16 code units, as JavaScript compares strings: code point
///   order, except that characters beyond U+FFFF (surrogates, 0xD800-0xDFFF) come before the
///   characters U+E000-U+FFFF.
///
/// Keys are UTF-8. A key that is not (the client never holds one) still has its fixed place:
/// the order stays a strict total order over all byte strings, and never fails.

/// The integer a key stands for in the service's order, or nothing when it is not an integer key.
std::optional<std::int32_t> integerKey(std::string_view key);

/// The service's order of two keys neither of which is an integer: by UTF-16 code units.
/// Compares in place, without decoding: at the first byte that differs, the lead bytes of
/// U+E000-U+FFFF (0xEE, 0xEF) rank after every other byte, those of the characters beyond U+FFFF
/// (0xF0-0xF4) included; otherwise bytes compare as they are, which for UTF-8 is code point order.
bool textKeyLess(std::string_view lhs, std::string_view rhs);

/// The service's order of child keys (see above). A strict total order; allocates nothing.
bool keyLess(std::string_view lhs, std::string_view rhs);

/// Sorts keys in the service's order, reading each key's integer once.
void sortKeys(std::vector<std::string>& keys);

/// Puts keys in byte order (the order objects hold their members in) in the service's order:
/// the integer keys first, sorted, then the others as they were unless characters beyond U+FFFF
/// and characters U+E000-U+FFFF meet at a place where their keys differ (then they are sorted).
/// Costs in proportion to the keys, but for the ones it sorts.
void fromStringOrder(std::vector<std::string>& keys);

}  // namespace platform::database
