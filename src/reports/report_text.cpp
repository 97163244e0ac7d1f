/*
 * Turns numbers into report text that does not depend on the locale.
 */
#include "reports/report_text.h"

#include <charconv>

namespace kx {

std::string hexText(std::uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<std::size_t>(digits), '0');
  // Fills from the last digit backwards; higher digits that do not fit are dropped: 0x1234 in two
  // digits gives "34".
  for (auto it = text.rbegin(); it != text.rend(); ++it, value >>= 4) *it = kDigits[value & 0xF];
  return text;
}

std::string rateText(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15).ptr;
  return std::string(text, end);
}

}  // namespace kx
