#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "disc/disc_folder.h"

namespace kx {

// "all" took no title: none with video lasts the minimum length, which a
// front end may name by its own setting.
class NoTitleTakenByAll : public Error {
 public:
  using Error::Error;
};

// The title named by `selector`: its number, its id, "main" for the
// longest title with video, or "first" for the first play title. Throws kx::Error naming the playlist when no
// title answers.
const DiscTitle& pickTitle(const Disc& disc, std::string_view selector);

// The titles a list names, each as pickTitle() takes it, joined by commas
// ("1,3,main"), in the list's order and each once; or "all": every title
// that takenByAll() with `minLength`. Throws kx::Error for a name that no
// title answers or an empty name, NoTitleTakenByAll for "all" that takes none.
std::vector<const DiscTitle*> pickTitles(const Disc& disc, std::string_view list, MediaTime minLength);

}  // namespace kx
