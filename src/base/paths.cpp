#include "base/paths.h"

#include <cctype>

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

std::string upperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string withTrailingSeparator(std::string_view folder) {
  std::string result(folder);
  if (!result.empty() && result.back() != kPathSeparator) result += kPathSeparator;
  return result;
}

std::string safeFileNameComponent(std::string_view text) {
  // The characters Windows refuses in a name, both separators, and control
  // bytes; on Linux only '/' and NUL are impossible, but a name that is safe
  // everywhere keeps outputs portable across the disc tools' platforms.
  static constexpr std::string_view kForbidden = "<>:\"/\\|?*";
  std::string safe(text);
  for (char& c : safe)
    if (static_cast<unsigned char>(c) < 32 || kForbidden.find(c) != std::string_view::npos) c = '_';
  if (safe == "." || safe == "..") safe.assign(safe.size(), '_');
  return safe;
}

}  // namespace kx
