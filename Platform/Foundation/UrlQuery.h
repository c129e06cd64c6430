#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/UrlQueryItem.h"

namespace platform::foundation {

/// The first query item called `name` in `url`; none when there is no query or no item of that
/// name. Its value is percent-decoded ("+" stays "+"), or none when it does not decode, so that
/// a caller can tell an item that is missing from one that is present but broken.
///
/// The query is the text after the first "?" up to the first "#" (the whole text need not be a
/// valid URL); items are separated by "&", and an item's name ends at its first "=". A value
/// ends at the next "&" or "#"; an item without "=" has the empty value. Names are compared
/// exactly after decoding (an item whose name does not decode matches nothing).
std::optional<UrlQueryItem> queryItem(const std::string& url, const std::string& name);

/// The decoded value of `queryItem(url, name)`: nothing when the item is missing or its value
/// does not decode.
std::optional<std::string> queryItemValue(const std::string& url, const std::string& name);

}  // namespace platform::foundation
