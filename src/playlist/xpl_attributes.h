#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

// Text value of attribute `name` in a tag line; `out` is left as it was when
// the tag does not contain the name. The name is found by a plain substring
// search that ignores the case of a-z, so a longer attribute name holding
// `name`, or `name` inside an earlier value, is found first.
void XPLattr(std::string_view tag, std::string_view name, std::string& out);

// Integer value; 0 when missing, empty or not an integer.
std::int32_t XPLattrInt(std::string_view tag, std::string_view name);

// Signed 32-bit integer text: optional leading blanks, an optional sign, then
// decimal digits, or hexadecimal digits after "$", "x" or "0x". Nothing else
// may follow; an overflow is no value either.
std::optional<std::int32_t> parseXplInt(std::string_view text);

// As parseXplInt, but a text that is not an integer throws kx::Error
// "'<text>' is not a valid integer value".
std::int32_t strictXplInt(std::string_view text);

}  // namespace kx
