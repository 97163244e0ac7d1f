# libebml and libmatroska as the target kestrix::matroska_libraries.
#
# On Linux they are the system's (Debian: libebml-dev, libmatroska-dev),
# found through pkg-config. The Windows build makes them as static
# libraries from Debian's original source tarballs of the same versions,
# which scripts/setup-debian fetches into build-mingw/third_party.
add_library(kestrix_matroska_libraries INTERFACE)
add_library(kestrix::matroska_libraries ALIAS kestrix_matroska_libraries)

if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(KESTRIX_MATROSKA REQUIRED IMPORTED_TARGET libmatroska libebml)
  target_link_libraries(kestrix_matroska_libraries INTERFACE PkgConfig::KESTRIX_MATROSKA)
  return()
endif()
