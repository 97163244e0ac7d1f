#pragma once
#include <cstddef>
#include <span>
#include <string>

namespace kx {

// Where a title lies among a playlist's tag lines, as line indexes.
struct TitleLines {
  int first = -1;     // the title tag; line 0 when no title tag stands at or above the match
  int last = -1;      // the first closing title tag after `first`; the last line when there is none
  int titleSet = -1;  // the nearest title set tag at or above `first`; -1 when there is none
};

// The first line at or after `from` that names the clip `baseName`: its
// whole file name, the stem followed by ".MAP" or ".EVO", compared without
// regard to case (a copied disc may have changed it), so that FEATURE_1 is
// not found in FEATURE_10.MAP. -1 when there is none or the name is empty.
int firstMention(std::span<const std::string> lines, const std::string& baseName, std::size_t from);

// The title that holds line `match`. The upward search starts at the match
// itself, so a title tag that names the source is its own title.
TitleLines titleAround(std::span<const std::string> lines, int match);

}  // namespace kx
