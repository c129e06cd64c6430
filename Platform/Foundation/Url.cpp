#include "Platform/Foundation/Url.h"

#include <algorithm>
#include <cctype>

namespace platform::foundation {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

// Whether every character of `text` is unreserved, a sub-delimiter, one of `extra`, or a
// complete "%XX" escape.
bool consistsOf(std::string_view text, std::string_view extra) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
      i += 2;
    } else if (!isUnreserved(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool isScheme(std::string_view text) {
  return !text.empty() && isAlpha(text[0]) && std::all_of(text.begin(), text.end(), [](char c) {
    return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
  });
}

bool isIpLiteral(std::string_view inner) {
  if (inner.empty()) return false;
  if (inner[0] == 'v' || inner[0] == 'V') {  // IPvFuture: "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
    const auto dot = inner.find('.');
    if (dot == std::string_view::npos || dot < 2 || dot + 1 == inner.size()) return false;
    const auto version = inner.substr(1, dot - 1);
    const auto rest = inner.substr(dot + 1);
    return std::all_of(version.begin(), version.end(), isHex) &&
           std::all_of(rest.begin(), rest.end(), [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; });
  }
  return inner.find(':') != std::string_view::npos &&
         std::all_of(inner.begin(), inner.end(), [](char c) { return isHex(c) || c == ':' || c == '.'; });
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  Url url;
  std::string_view rest = text;

  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    const auto fragment = rest.substr(hash + 1);
    if (!consistsOf(fragment, ":@/?")) return std::nullopt;
    url.fragment_ = std::string(fragment);
    rest = rest.substr(0, hash);
  }
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    const auto query = rest.substr(question + 1);
    if (!consistsOf(query, ":@/?")) return std::nullopt;
    url.query_ = std::string(query);
    rest = rest.substr(0, question);
  }

  const auto colon = rest.find(':');
  const auto slash = rest.find('/');
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
    // A colon in the first segment makes a scheme; a relative path may not start that way.
    const auto scheme = rest.substr(0, colon);
    if (!isScheme(scheme)) return std::nullopt;
    url.scheme_ = std::string(scheme);
    rest = rest.substr(colon + 1);
  }

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto end = rest.find('/');
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);

    if (const auto at = authority.find('@'); at != std::string_view::npos) {
      const auto userInfo = authority.substr(0, at);
      if (!consistsOf(userInfo, ":")) return std::nullopt;
      url.userInfo_ = std::string(userInfo);
      authority = authority.substr(at + 1);
    }
    std::string_view host = authority;
    std::optional<std::string_view> port;
    if (authority.starts_with('[')) {
      const auto close = authority.find(']');
      if (close == std::string_view::npos || !isIpLiteral(authority.substr(1, close - 1))) return std::nullopt;
      host = authority.substr(0, close + 1);
      const auto after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':') return std::nullopt;
        port = after.substr(1);
      }
    } else if (const auto portColon = authority.find(':'); portColon != std::string_view::npos) {
      host = authority.substr(0, portColon);
      port = authority.substr(portColon + 1);
    }
    if (!host.starts_with('[') && !consistsOf(host, "")) return std::nullopt;
    if (port) {
      if (!std::all_of(port->begin(), port->end(), isDigit)) return std::nullopt;
      if (!port->empty()) {
        const auto digits = port->substr(std::min(port->find_first_not_of('0'), port->size()));
        if (digits.size() > 5) return std::nullopt;
        unsigned value = 0;
        for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 65535) return std::nullopt;
        url.port_ = static_cast<std::uint16_t>(value);
      }
      url.portText_ = std::string(*port);
    }
    url.host_ = std::string(host);
  }

  if (!consistsOf(rest, ":@/")) return std::nullopt;
  url.path_ = std::string(rest);
  return url;
}

bool Url::hasHttpScheme() const {
  if (!scheme_) return false;
  const auto equalsIgnoringCase = [this](std::string_view name) {
    return std::equal(scheme_->begin(), scheme_->end(), name.begin(), name.end(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  };
  return equalsIgnoringCase("http") || equalsIgnoringCase("https");
}

std::string Url::toString() const {
  std::string text;
  if (scheme_) text += *scheme_ + ":";
  if (host_) {
    text += "//";
    if (userInfo_) text += *userInfo_ + "@";
    text += *host_;
    if (portText_) text += ":" + *portText_;
  }
  text += path_;
  if (query_) text += "?" + *query_;
  if (fragment_) text += "#" + *fragment_;
  return text;
}

}  // namespace platform::foundation
