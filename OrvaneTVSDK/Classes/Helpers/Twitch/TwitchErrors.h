#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "Platform/Runtime/Error.h"

namespace otv {

/// Why a Twitch channel could not be turned into a playlist URL.
enum class TwitchErrors {
  /// No usable access token: the request failed, or its answer lacked the token or signature.
  TokenNotExists,
  /// The filled playlist address is no valid URL.
  StreamUrlNotExists,
};

/// "TokenNotExists" or "StreamUrlNotExists".
std::string caseName(TwitchErrors error);
/// The error as a promise's rejection value; its description is
/// "The operation couldn’t be completed. (TwitchErrors.<case>)".
platform::runtime::Error toError(TwitchErrors error);

}  // namespace otv

/// Hashable by case: the hash is the case's index.
template <>
struct std::hash<otv::TwitchErrors> {
  std::size_t operator()(otv::TwitchErrors error) const noexcept { return static_cast<std::size_t>(error); }
};
