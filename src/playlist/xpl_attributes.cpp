/*
 * Reads attribute values from playlist tag lines by searching the text rather than parsing the
 * tag, and turns number texts into 32-bit integers. The search looks at a bounded stretch after
 * the name, measured in characters so that no UTF-8 sequence is cut. One parser decides what
 * counts as an integer; its callers differ only in answering a bad text with 0 or an exception.
 */
#include "playlist/xpl_attributes.h"

#include <algorithm>

#include "base/error.h"

namespace kx {

namespace {

constexpr std::size_t kValueWindow = 255;  // characters, not bytes: tag lines are UTF-8

// The first `count` characters of a UTF-8 text.
std::string_view firstCharacters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (; at < text.size(); ++at) {
    const bool startsCharacter = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    // Continuation bytes (10xxxxxx) are not counted, and the cut falls on the first byte of
    // character count + 1, so the last character kept is whole.
    if (startsCharacter && count-- == 0) break;
  }
  return text.substr(0, at);
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t findIgnoringCase(std::string_view text, std::string_view name) {
  const auto hit = std::search(text.begin(), text.end(), name.begin(), name.end(),
                               [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
  // An empty name matches at 0 even in an empty text, where the hit also equals the end.
  return hit == text.end() && !name.empty() ? std::string_view::npos : static_cast<std::size_t>(hit - text.begin());
}

// Everything after the first `c`; the whole text when there is none.
std::string_view after(std::string_view text, char c) {
  const std::size_t at = text.find(c);
  return at == std::string_view::npos ? text : text.substr(at + 1);
}

int digitValue(char c, int base) {
  // 99 is above both bases, so a character that is no digit fails the test below, as does 'a' in
  // base 10.
  int value = 99;
  if (c >= '0' && c <= '9')
    value = c - '0';
  else if (c >= 'a' && c <= 'f')
    value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    value = c - 'A' + 10;
  return value < base ? value : -1;
}

}  // namespace

void XPLattr(std::string_view tag, std::string_view name, std::string& out) {
  const std::size_t at = findIgnoringCase(tag, name);
  if (at == std::string_view::npos) return;
  // The window starts right after the name, so '=' and both quotes use it up too: in name="v" the
  // value may have at most 252 characters.
  std::string_view value = firstCharacters(tag.substr(at + name.size()), kValueWindow);
  value = firstCharacters(after(value, '='), kValueWindow);
  value = after(value, '"');
  const std::size_t close = value.find('"');
  // Without a closing quote inside the window, `out` is emptied, unlike the case of a missing
  // name, which leaves it alone.
  out = close == std::string_view::npos ? std::string_view{} : value.substr(0, close);
}

std::int32_t XPLattrInt(std::string_view tag, std::string_view name) {
  std::string text;
  XPLattr(tag, name, text);
  return parseXplInt(text).value_or(0);
}

std::optional<std::int32_t> parseXplInt(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  const bool negative = text[i] == '-';
  // The sign comes before the base prefix: "-$10" is -16.
  if (text[i] == '-' || text[i] == '+') ++i;
  int base = 10;
  const std::string_view rest = text.substr(i);
  if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
    base = 16;
    i += 1;
  } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    i += 2;
  }
  // A sign or prefix with no digits after it, such as "-" or "0x", is no number.
  if (i >= text.size()) return std::nullopt;
  // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = digitValue(text[i], base);
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    // Tested after each digit, so `value` stays small enough that the next multiplication can not
    // overflow 64 bits.
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t strictXplInt(std::string_view text) {
  const std::optional<std::int32_t> value = parseXplInt(text);
  if (!value) throw Error("'" + std::string(text) + "' is not a valid integer value");
  return *value;
}

}  // namespace kx
