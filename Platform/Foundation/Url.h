#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::foundation {

/// A URL or relative reference, parsed strictly by the generic syntax of RFC 3986.
///
/// Accepted characters are the unreserved and reserved ones plus "%" with two hexadecimal
/// digits; anything else (spaces, control characters, `"`, `<`, `>`, `\`, `^`, `` ` ``, `{`,
/// `|`, `}`, non-ASCII bytes) makes the text no URL. Components are kept exactly as written
/// (still percent-encoded, host case preserved), so `toString()` gives back the parsed text.
class Url {
 public:
  /// Nothing when the text is not a URL or relative reference.
  static std::optional<Url> parse(std::string_view text);

  /// Whether the URL has a scheme ("https://host/x" yes; "//host/x", "/x", "x", "?q" no).
  bool isAbsolute() const { return scheme_.has_value(); }

  /// The scheme without ":" (as written; compare case-insensitively).
  const std::optional<std::string>& scheme() const { return scheme_; }
  /// Whether the scheme is http or https, in any letter case ("HTTPS://host/x" yes;
  /// "file:///x", "ftp://host/x", "//host/x" no). Says nothing about the host.
  bool hasHttpScheme() const;
  /// The user information before "@" in the authority.
  const std::optional<std::string>& userInfo() const { return userInfo_; }
  /// Present when there is an authority ("//..."); may be empty ("file:///x"). IPv6 literals
  /// keep their brackets.
  const std::optional<std::string>& host() const { return host_; }
  /// The port number, when one is written.
  std::optional<std::uint16_t> port() const { return port_; }
  /// The path, possibly empty.
  const std::string& path() const { return path_; }
  /// The text after "?" up to "#".
  const std::optional<std::string>& query() const { return query_; }
  /// The text after "#".
  const std::optional<std::string>& fragment() const { return fragment_; }

  /// The URL's text.
  std::string toString() const;

  friend bool operator==(const Url&, const Url&) = default;

 private:
  Url() = default;

  std::optional<std::string> scheme_;
  std::optional<std::string> userInfo_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  std::optional<std::string> portText_;  // as written after ":" ("" and leading zeros included)
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

}  // namespace platform::foundation
