/*
 * Converts names between UTF-8 strings and filesystem paths: by way of UTF-16 on Windows, as
 * unchanged bytes elsewhere.
 */
#include "base/native_path.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kx {

#ifdef _WIN32
std::wstring wideText(std::string_view utf8) {
  // MultiByteToWideChar fails on a length of zero, so empty text returns before it.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // With no output buffer the call only counts units: "é" is 2 bytes in, 1 unit out. The second
  // call fills the string, and the explicit length keeps a terminating null out of it.
  std::wstring wide(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string utf8Text(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  std::string utf8(
      static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr)),
      '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
  return utf8;
}

std::filesystem::path nativePath(const std::string& utf8) { return std::filesystem::path(wideText(utf8)); }
std::string utf8Path(const std::filesystem::path& path) { return utf8Text(path.native()); }
#else
std::filesystem::path nativePath(const std::string& utf8) { return std::filesystem::path(utf8); }
std::string utf8Path(const std::filesystem::path& path) { return path.native(); }
#endif

}  // namespace kx
