#pragma once
#include <string>
#include <string_view>

namespace kx {

// The platform's folder separator; folder strings end with it.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Folder part: everything up to and including the last separator (or, on
// Windows, drive colon); file-name part: the rest.
std::string folderPart(std::string_view path);
std::string fileNamePart(std::string_view path);
// From the last dot of the file-name part on, dot included; empty if none.
std::string extensionPart(std::string_view path);
std::string upperAscii(std::string_view text);

// Folder text + separator unless it already ends with one; empty stays empty.
std::string withTrailingSeparator(std::string_view folder);

// One file-name component: separators and characters a file name can not
// hold become underscores.
std::string safeFileNameComponent(std::string_view text);

}  // namespace kx
