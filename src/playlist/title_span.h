#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/log_sink.h"
#include "playlist/playlist_title.h"

namespace kx {

// The stretch of a title that a source plays: the title's clips from the
// first to the last that the source's parts are, on the title's clock.
struct TitleSpan {
  int firstClip = 0, lastClip = 0;  // indexes into the title's clips
  int clipCount = 0;                // the title's clips
  MediaTime begin, end;

  bool wholeTitle() const { return firstClip == 0 && lastClip == clipCount - 1; }
};

// The span of the clips named by `stems` (file names less extension, in any
// case); nullopt when the title names none of them.
std::optional<TitleSpan> titleSpan(const PlaylistTitle& title, std::span<const std::string> stems);

// The chapters that lie inside the span, moved to its start.
std::vector<ChapterMark> chaptersInSpan(std::span<const ChapterMark> chapters, const TitleSpan& span);

}  // namespace kx
