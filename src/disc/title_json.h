#pragma once
#include <string>

#include "disc/disc_folder.h"

namespace kx {

// The disc's titles as one JSON object for scripts: every field the reader
// takes, times in nanoseconds, a missing EVO as null; each title says
// whether "all titles" of `minLength` take it. Times are written in
// nanoseconds.
std::string titlesJson(const Disc& disc, MediaTime minLength = kDefaultMinLength);

}  // namespace kx
