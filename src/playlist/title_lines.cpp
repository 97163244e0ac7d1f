#include "playlist/title_lines.h"

#include <string_view>

#include "base/paths.h"

namespace kx {

namespace {

bool upperContains(const std::string& line, std::string_view upperText) {
  return upperAscii(line).find(upperText) != std::string::npos;
}

// A byte that may stand inside a file name's stem; what stands around a
// clip's name in a src attribute ('/', '"', '\\', ':') is not one.
bool stemByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' || c == '.' || u >= 0x80;
}

// The clip files that a stem may name: its time map, as a playlist writes
// it, or the object itself.
constexpr std::string_view kClipExtensions[] = {".MAP", ".EVO"};

bool namesClip(const std::string& upperLine, const std::string& upperStem) {
  for (std::size_t at = upperLine.find(upperStem); at != std::string::npos; at = upperLine.find(upperStem, at + 1)) {
    if (at > 0 && stemByte(upperLine[at - 1])) continue;
    const std::size_t end = at + upperStem.size();
    for (const std::string_view extension : kClipExtensions)
      if (upperLine.compare(end, extension.size(), extension) == 0 &&
          (end + extension.size() == upperLine.size() || !stemByte(upperLine[end + extension.size()])))
        return true;
  }
  return false;
}

}  // namespace

int firstMention(std::span<const std::string> lines, const std::string& baseName, std::size_t from) {
  if (baseName.empty()) return -1;
  const std::string stem = upperAscii(baseName);
  for (std::size_t i = from; i < lines.size(); ++i)
    if (namesClip(upperAscii(lines[i]), stem)) return static_cast<int>(i);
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
