#pragma once
#include <string>
#include <vector>

#include "disc/disc_folder.h"

namespace kx {

// The disc's titles as text lines for a reader: a header, then one block per
// title (name, duration, clips, chapters, tracks), the main title marked and
// a clip whose EVO is not on disk marked "missing", and which titles "all"
// takes with `minLengthNs`.
std::vector<std::string> titleListing(const Disc& disc, std::int64_t minLengthNs = kDefaultMinLengthNs);

// One title's clips on one line: the EVO names joined with " + ", a cut
// clip's EVO time range in brackets, "(missing)" behind an absent one.
std::string clipsText(const DiscTitle& title);

// H:MM:SS to the nearest second: how long a title lasts (7523.88 s is 2:05:24).
std::string titleDurationText(std::int64_t ns);

// H:MM:SS.mmm: where in its EVO a cut lies.
std::string preciseTimeText(std::int64_t ns);

}  // namespace kx
