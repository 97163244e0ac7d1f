/*
 * Checks how free text becomes a single file name component: first which characters and names are
 * changed, then how the result is cut to length. The first table is the same on every platform, so
 * Windows device names are altered everywhere; only the cut lengths differ by platform.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace kx {
namespace {

std::string repeated(std::string_view text, std::size_t times) {
  std::string result;
  for (std::size_t i = 0; i < times; ++i) result += text;
  return result;
}

// The underscore for a device name goes before the first dot, so NUL.tar.gz becomes NUL_.tar.gz.
// Trailing dots and blanks are replaced one for one: the blank and three dots ending "Vol. 2 ..."
// give four underscores.
TEST(SafeFileNameComponent, NamesNoDeviceAndEndInNoDotOrBlank) {
  struct Case {
    const char *text, *safe;
  };
  const Case cases[] = {
      {"Feature", "Feature"},
      {"Director/Writer\\Cast", "Director_Writer_Cast"},
      {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
      {"tab\there", "tab_here"},
      {"CON", "CON_"},
      {"con", "con_"},
      {"Nul.txt", "Nul_.txt"},
      {"NUL.tar.gz", "NUL_.tar.gz"},
      {"aux .mkv", "aux _.mkv"},
      {"PRN", "PRN_"},
      {"COM1", "COM1_"},
      {"com9.mkv", "com9_.mkv"},
      {"LPT9", "LPT9_"},
      {"lpt1.streams", "lpt1_.streams"},
      {"COM\xC2\xB9", "COM\xC2\xB9_"},  // COM¹
      {"CONOUT$", "CONOUT$_"},
      {"COM10", "COM10"},
      {"LPT", "LPT"},
      {"CONSOLE", "CONSOLE"},
      {"Con Air", "Con Air"},
      {"The End.", "The End_"},
      {"Vol. 2 ...", "Vol. 2____"},
      {"Blank ", "Blank_"},
      {".", "_"},
      {"..", "__"},
      {".hidden", ".hidden"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(safeFileNameComponent(c.text), c.safe) << c.text;
}

// 255 UTF-16 units on Windows, 255 bytes elsewhere; a character is never cut.
TEST(SafeFileNameComponent, IsCutToWhatTheFileSystemTakes) {
  const std::string e = "\xC3\xA9", film = "\xF0\x9F\x8E\xAC";  // é (2 bytes), 🎬 (4 bytes, 2 UTF-16 units)
#ifdef _WIN32
  // In UTF-16 units 127 films take 254, and one more would need 256; with 4 reserved, 251 units
  // hold 125.
  constexpr std::size_t kEs = 200, kFilms = 127, kFilmsLeavingFour = 125;
#else
  // In bytes 255 / 2 gives 127 and 255 / 4 gives 63; with 4 reserved, 251 / 4 gives 62.
  constexpr std::size_t kEs = 127, kFilms = 63, kFilmsLeavingFour = 62;
#endif
  struct Case {
    std::string text;
    std::size_t reserve;
    std::string safe;
  };
  // The underscore added to a device name counts towards the limit: "CON_." and 250 x make 255.
  const Case cases[] = {
      {repeated("a", 255), 0, repeated("a", 255)},
      {repeated("a", 300), 0, repeated("a", 255)},
      {repeated("a", 300), 8, repeated("a", 247)},
      {repeated(e, 200), 0, repeated(e, kEs)},
      {repeated(film, 200), 0, repeated(film, kFilms)},
      {repeated(film, 200), 4, repeated(film, kFilmsLeavingFour)},
      {"a" + repeated(film, 200), 0, "a" + repeated(film, kFilms)},
      {repeated("a", 254) + ". b", 0, repeated("a", 254) + "_"},  // the cut leaves a trailing dot
      {"CON." + repeated("x", 300), 0, "CON_." + repeated("x", 250)},
      {repeated("a", 10), 300, ""},
  };
  for (const auto& c : cases) {
    const std::string safe = safeFileNameComponent(c.text, c.reserve);
    EXPECT_EQ(safe, c.safe) << c.text.substr(0, 12) << "... reserve " << c.reserve;
    // A reserve of 300 leaves no room even for the empty name, so the sum cannot hold there.
    if (c.reserve <= kMaxFileNameLength) {
      EXPECT_LE(fileNameLength(safe) + c.reserve, kMaxFileNameLength);
    }
  }
}

}  // namespace
}  // namespace kx
