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
// The file-name part less its extension: "movie.mpeg" gives "movie",
// "VTS_01_1" and ".mkv" stay as they are.
std::string nameLessExtension(std::string_view path);
std::string upperAscii(std::string_view text);

// Folder text + separator unless it already ends with one; empty stays empty.
std::string withTrailingSeparator(std::string_view folder);
// The path less the separators at its end, but a root's own ("/" stays).
std::string withoutTrailingSeparators(std::string path);

// The longest file-name component file systems take: 255 UTF-16 units on
// Windows (NTFS, exFAT), 255 bytes elsewhere (NAME_MAX).
inline constexpr std::size_t kMaxFileNameLength = 255;
// The length of a UTF-8 component in those units.
std::size_t fileNameLength(std::string_view utf8);

// One file-name component that every system takes and that names a file,
// not a device: separators, characters a name can not hold, and trailing
// dots and blanks (which Windows drops) become underscores; a name Windows
// keeps for a device (CON, nul.txt, COM1.mkv) gets an underscore after its
// stem (CON_, nul_.txt). The result is cut, on a character boundary, to
// leave `reserve` units of kMaxFileNameLength for what follows it.
std::string safeFileNameComponent(std::string_view text, std::size_t reserve = 0);

}  // namespace kx
