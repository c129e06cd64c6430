#pragma once

#include <optional>
#include <string>

namespace platform::foundation {

/// The value of the first query item called `name` in `url`, percent-decoded ("+" stays "+").
///
/// The query is the text after the first "?" up to the first "#" (the whole text need not be a
/// valid URL); items are separated by "&", and an item's name ends at its first "=". A value
/// ends at the next "&" or "#"; an item without "=" has the empty value. Names are compared
/// exactly after decoding (an item whose name does not decode matches nothing). Nothing when there
/// is no query, no item of that name, or its value holds a "%" without two hexadecimal digits.
std::optional<std::string> queryItemValue(const std::string& url, const std::string& name);

}  // namespace platform::foundation
