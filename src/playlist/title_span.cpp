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
        if (!found) span.firstClip = clip;
        span.lastClip = clip;
        found = true;
      }
  if (!found) return std::nullopt;
  const PlaylistClip& first = title.clips[static_cast<std::size_t>(span.firstClip)];
  const PlaylistClip& last = title.clips[static_cast<std::size_t>(span.lastClip)];
  if (!first.beginNs) return std::nullopt;
  span.beginNs = *first.beginNs;
  // A clip without an end ends where the next one begins, the last one with
  // the title.
  const bool lastClip = span.lastClip + 1 == span.clipCount;
  span.endNs = last.endNs              ? last.endNs
               : lastClip              ? title.durationNs
                                       : title.clips[static_cast<std::size_t>(span.lastClip) + 1].beginNs;
  return span;
}

std::vector<ChapterMark> chaptersInSpan(std::span<const ChapterMark> chapters, const TitleSpan& span) {
  std::vector<ChapterMark> inside;
  for (const ChapterMark& chapter : chapters)
    if (chapter.nanoseconds >= span.beginNs && (!span.endNs || chapter.nanoseconds < *span.endNs))
      inside.push_back({chapter.nanoseconds - span.beginNs, chapter.name});
  return inside;
}

}  // namespace kx
