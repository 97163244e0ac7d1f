/*
 * Finds which clips of a title a source plays and moves the title's chapters onto that stretch.
 * Clips and stems are compared without regard to case. The span found for the source then decides
 * which chapters are kept and where their times start.
 */
#include "playlist/title_span.h"

#include "base/paths.h"

namespace kx {

std::optional<TitleSpan> titleSpan(const PlaylistTitle& title, std::span<const std::string> stems) {
  TitleSpan span;
  span.clipCount = static_cast<int>(title.clips.size());
  bool found = false;
  for (int clip = 0; clip < span.clipCount; ++clip)
    for (const std::string& stem : stems)
      if (upperAscii(stem) == upperAscii(title.clips[static_cast<std::size_t>(clip)].stem)) {
        // Set at the first match only, while lastClip follows each match: stems naming clips 1 and
        // 3 give the span 1 to 3, clip 2 included.
        if (!found) span.firstClip = clip;
        span.lastClip = clip;
        found = true;
      }
  if (!found) return std::nullopt;
  span.begin = title.clips[static_cast<std::size_t>(span.firstClip)].titleBegin;
  span.end = title.clips[static_cast<std::size_t>(span.lastClip)].titleEnd;
  return span;
}

std::vector<ChapterMark> chaptersInSpan(std::span<const ChapterMark> chapters, const TitleSpan& span) {
  std::vector<ChapterMark> inside;
  // Half open: a chapter at span.begin lands at 0, one at span.end is dropped.
  for (const ChapterMark& chapter : chapters)
    if (chapter.time >= span.begin && chapter.time < span.end)
      inside.push_back({chapter.time - span.begin, chapter.name});
  return inside;
}

}  // namespace kx
