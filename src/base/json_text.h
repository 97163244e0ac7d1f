#pragma once
#include <span>
#include <string>
#include <string_view>

namespace kx {

// `text` as a JSON string, quotes included: quote, backslash and control
// characters escaped, every other byte as it is (UTF-8 stays UTF-8).
std::string jsonString(std::string_view text);

// A JSON array of strings, one element a line.
std::string jsonStringArray(std::span<const std::string> items);

}  // namespace kx
