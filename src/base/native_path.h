#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace kx {

// File names travel through the program as UTF-8. POSIX systems take those
// bytes as they are; Windows takes names as UTF-16, since its narrow calls
// would read them in the system's code page and mangle every non-ASCII name.
std::filesystem::path nativePath(const std::string& utf8);
// The way back: a path as UTF-8.
std::string utf8Path(const std::filesystem::path& path);

#ifdef _WIN32
std::wstring wideText(std::string_view utf8);
std::string utf8Text(std::wstring_view wide);
#endif

}  // namespace kx
