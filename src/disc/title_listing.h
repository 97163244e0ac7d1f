#pragma once
#include <string>
#include <vector>

#include "disc/disc_folder.h"

namespace kx {

// How a front end says the ways it picks a title, added to the listing: after
// the first play title's head (" (--title first)"), and before what "all"
// takes (": what --title all takes").
struct PickWords {
  std::string firstPlay;
  std::string all;
};

// The disc's titles as text lines for a reader: a header, then one block per
// title (name, duration, clips, chapters, tracks), the main title marked and
// a clip whose EVO is not on disk marked "missing", and which titles "all"
// takes with `minLength`.
std::vector<std::string> titleListing(const Disc& disc, MediaTime minLength = kDefaultMinLength,
                                      const PickWords& words = {});

// One title's clips on one line: the EVO names joined with " + ", a cut
// clip's EVO time range in brackets, "(missing)" behind an absent one. A
// clip is cut when it starts inside its EVO, or when a clip of `playlist`
// plays the same EVO further than it ends: the EVO is not read, so a clip
// that stops before its EVO's end with no clip playing on past it shows no
// range. Without `playlist`, the title's own clips tell.
std::string clipsText(const DiscTitle& title, const PlaylistTitles& playlist);
std::string clipsText(const DiscTitle& title);

}  // namespace kx
