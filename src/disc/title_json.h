#pragma once
#include <string>

#include "disc/disc_folder.h"

namespace kx {

// The disc's titles as one JSON object for scripts: every field the reader
// takes, times in nanoseconds, a missing EVO as null.
std::string titlesJson(const Disc& disc);

}  // namespace kx
