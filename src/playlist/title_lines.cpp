#include "playlist/title_lines.h"

#include <string_view>

#include "base/paths.h"

namespace kx {

namespace {

bool upperContains(const std::string& line, std::string_view upperText) {
  return upperAscii(line).find(upperText) != std::string::npos;
}

}  // namespace

int firstMention(std::span<const std::string> lines, const std::string& baseName, std::size_t from) {
  if (baseName.empty()) return -1;
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(baseName) != std::string::npos) return static_cast<int>(i);
  return -1;
}

TitleLines titleAround(std::span<const std::string> lines, int match) {
  const int count = static_cast<int>(lines.size());
  TitleLines at;
  at.first = match;
  while (at.first > 0 && !upperContains(lines[at.first], "<TITLE ")) --at.first;
  at.last = count - 1;
  for (int i = at.first + 1; i < count; ++i)
    if (upperContains(lines[i], "</TITLE")) {
      at.last = i;
      break;
    }
  for (int i = at.first; i >= 0 && at.titleSet < 0; --i)
    if (upperContains(lines[i], "<TITLESET")) at.titleSet = i;
  return at;
}

}  // namespace kx
