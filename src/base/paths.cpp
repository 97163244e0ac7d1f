#include "base/paths.h"

#include <algorithm>

namespace kx {

namespace {
bool endsFolder(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/' || c == ':';
#else
  return c == kPathSeparator;
#endif
}
std::size_t fileNameStart(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (endsFolder(path[i - 1])) return i;
  return 0;
}
}  // namespace

std::string folderPart(std::string_view path) { return std::string(path.substr(0, fileNameStart(path))); }
std::string fileNamePart(std::string_view path) { return std::string(path.substr(fileNameStart(path))); }

std::string extensionPart(std::string_view path) {
  const std::string name = fileNamePart(path);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string nameLessExtension(std::string_view path) {
  const std::string name = fileNamePart(path);
  const std::size_t extension = extensionPart(name).size();
  return extension < name.size() ? name.substr(0, name.size() - extension) : name;
}

std::string upperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string withoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == kPathSeparator)) path.pop_back();
  return path;
}

std::string withTrailingSeparator(std::string_view folder) {
  std::string result(folder);
  if (!result.empty() && result.back() != kPathSeparator) result += kPathSeparator;
  return result;
}

namespace {

// Windows opens these as devices whatever extension follows them.
constexpr std::string_view kDeviceNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
constexpr std::string_view kPortNames[] = {"COM", "LPT"};
constexpr std::string_view kPortNumbers[] = {"0", "1", "2", "3",        "4",        "5",       "6",
                                             "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};  // and ¹ ² ³

// The stem is what comes before the first dot, less trailing blanks.
bool isDeviceStem(std::string_view stem) {
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  const std::string upper = upperAscii(stem);
  for (const auto device : kDeviceNames)
    if (upper == device) return true;
  for (const auto port : kPortNames)
    for (const auto number : kPortNumbers)
      if (upper.size() == port.size() + number.size() && upper.starts_with(port) && upper.ends_with(number))
        return true;
  return false;
}

// A UTF-8 sequence's length from its lead byte; a stray byte counts alone.
constexpr std::size_t sequenceLength(unsigned char lead) {
  return lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC0 && lead < 0xE0 ? 2 : 1;
}

// A character's share of a component's length.
constexpr std::size_t characterLength(std::size_t bytes) {
#ifdef _WIN32
  return bytes == 4 ? 2 : 1;  // beyond the BMP, a surrogate pair
#else
  return bytes;
#endif
}

}  // namespace

std::size_t fileNameLength(std::string_view utf8) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t bytes = std::min(sequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    length += characterLength(bytes);
    i += bytes;
  }
  return length;
}

std::string safeFileNameComponent(std::string_view text, std::size_t reserve) {
  // The characters Windows refuses in a name, both separators, and control
  // bytes; on Linux only '/' and NUL are impossible, but a name that is safe
  // everywhere keeps outputs portable across the disc tools' platforms.
  static constexpr std::string_view kForbidden = "<>:\"/\\|?*";
  std::string safe(text);
  for (char& c : safe)
    if (static_cast<unsigned char>(c) < 32 || kForbidden.find(c) != std::string_view::npos) c = '_';
  const std::size_t stemEnd = std::min(safe.find('.'), safe.size());
  if (isDeviceStem(std::string_view(safe).substr(0, stemEnd))) safe.insert(stemEnd, 1, '_');

  const std::size_t limit = kMaxFileNameLength - std::min(reserve, kMaxFileNameLength);
  std::size_t length = 0, end = 0;
  while (end < safe.size()) {
    const std::size_t bytes = std::min(sequenceLength(static_cast<unsigned char>(safe[end])), safe.size() - end);
    if (length + characterLength(bytes) > limit) break;
    length += characterLength(bytes);
    end += bytes;
  }
  safe.resize(end);
  // Windows drops them, so "Title." would be written as "Title"; "." and
  // ".." would name folders.
  for (auto c = safe.rbegin(); c != safe.rend() && (*c == '.' || *c == ' '); ++c) *c = '_';
  return safe;
}

}  // namespace kx
