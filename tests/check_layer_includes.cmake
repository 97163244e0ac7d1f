# Fails when a file of a layer includes a layer beside or above it. The
# layers, lowest first, as docs/architecture.md draws them: each may
# include itself and the levels below; the layers of one level (codecs and matroska, reports and
# audio, playlist and subtitles, app and cli) may not include each other.
cmake_minimum_required(VERSION 3.21)
set(levels
  "base"
  "model"
  "codecs|matroska"
  "reports|audio"
  "scan"
  "playlist|subtitles"
  "disc"
  "runs"
  "app|cli"
)
set(below "")
set(offenders "")
foreach(level IN LISTS levels)
  string(REPLACE "|" ";" level_layers "${level}")
  foreach(layer IN LISTS level_layers)
    set(allowed ${below} ${layer})
    file(GLOB_RECURSE files ${SRC_DIR}/${layer}/*.h ${SRC_DIR}/${layer}/*.cpp)
    foreach(file IN LISTS files)
      file(STRINGS ${file} includes REGEX "^#include \"[^\"/]+/")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include \"([^\"/]+)/.*" "\\1" included "${line}")
        if(NOT included IN_LIST allowed)
          list(APPEND offenders "${file}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  list(APPEND below ${level_layers})
endforeach()
# A folder of src that the table does not name is a layer it does not check.
file(GLOB entries LIST_DIRECTORIES true ${SRC_DIR}/*)
foreach(entry IN LISTS entries)
  get_filename_component(name ${entry} NAME)
  if(IS_DIRECTORY ${entry} AND NOT name IN_LIST below)
    list(APPEND offenders "${entry}: a folder that is in no level")
  endif()
endforeach()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "A layer includes one beside or above it:\n${text}")
endif()
