#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace kx {

// Time stamps as the log shows them: upper-case hexadecimal padded with zeros.
inline std::string hex8(std::uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

inline std::string hex16(std::uint64_t value) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace kx
