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

# Windows: both built once, as static libraries, with the same toolchain.
include(ExternalProject)
set(_kx_third_party ${CMAKE_BINARY_DIR}/third_party)
set(_kx_prefix ${_kx_third_party}/install)
file(GLOB _kx_ebml_tarball ${_kx_third_party}/libebml_*.orig.tar.*)
file(GLOB _kx_matroska_tarball ${_kx_third_party}/libmatroska_*.orig.tar.*)
if(NOT _kx_ebml_tarball OR NOT _kx_matroska_tarball)
  message(FATAL_ERROR "The sources of libebml and libmatroska are not in ${_kx_third_party}: "
                      "scripts/setup-debian fetches them")
endif()
set(_kx_args
  -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DDISABLE_PKGCONFIG=ON
  -DCMAKE_INSTALL_PREFIX=${_kx_prefix}
  -DCMAKE_INSTALL_LIBDIR=lib)
ExternalProject_Add(libebml
  URL ${_kx_ebml_tarball}
  DOWNLOAD_EXTRACT_TIMESTAMP TRUE
  PREFIX ${_kx_third_party}/libebml
  CMAKE_ARGS ${_kx_args}
  BUILD_BYPRODUCTS ${_kx_prefix}/lib/libebml.a)
ExternalProject_Add(libmatroska
  URL ${_kx_matroska_tarball}
  DOWNLOAD_EXTRACT_TIMESTAMP TRUE
  PREFIX ${_kx_third_party}/libmatroska
  DEPENDS libebml
  CMAKE_ARGS ${_kx_args} -DEBML_DIR=${_kx_prefix}/lib/cmake/EBML
  BUILD_BYPRODUCTS ${_kx_prefix}/lib/libmatroska.a)

file(MAKE_DIRECTORY ${_kx_prefix}/include)
target_include_directories(kestrix_matroska_libraries SYSTEM INTERFACE ${_kx_prefix}/include)
target_link_libraries(kestrix_matroska_libraries INTERFACE ${_kx_prefix}/lib/libmatroska.a ${_kx_prefix}/lib/libebml.a)
target_compile_definitions(kestrix_matroska_libraries INTERFACE EBML_STATIC_DEFINE MATROSKA_STATIC_DEFINE)
add_dependencies(kestrix_matroska_libraries libmatroska)
