#pragma once
#include <cstdint>
#include <string>

namespace kx {

// `digits` upper-case hexadecimal digits of `value`, padded with zeros.
std::string hexText(std::uint64_t value, int digits);

// A frame rate in general format: at most 15 significant digits, no trailing
// zeros and always '.' as the decimal separator, whatever the C locale says.
std::string rateText(double value);

}  // namespace kx
