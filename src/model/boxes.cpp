/*
 * Maps the single running number of a stream box to its group, its slot within the group and the
 * names built from both, and offers loops over all boxes that work on any WindowOps. The names all
 * come from one formatter, and the way back from a name searches those same names, so the two
 * directions agree.
 */
#include "model/boxes.h"

#include <cstdio>

#include "model/window_ops.h"

namespace kx {

// Does not check the range: numbers below 0 count as video, numbers past the last box as
// subpicture.
BoxGroup boxGroup(int box) {
  if (box < kVideoBoxCount) return BoxGroup::Video;
  if (box < kVideoBoxCount + kAudioBoxCount) return BoxGroup::Audio;
  return BoxGroup::Subpicture;
}

// Box 29 is a subpicture box: 29 - 8 - 16 gives slot 5.
int boxSlot(int box) {
  switch (boxGroup(box)) {
    case BoxGroup::Video: return box;
    case BoxGroup::Audio: return box - kVideoBoxCount;
    case BoxGroup::Subpicture: return box - kVideoBoxCount - kAudioBoxCount;
  }
  return 0;
}

std::string_view noStreamCaption(int box) {
  static constexpr std::string_view kCaptions[] = {"No video stream", "No audio stream", "No subpicture"};
  return kCaptions[static_cast<int>(boxGroup(box))];
}

namespace {
std::string numbered(std::string_view prefix, int box) {
  char digits[8];
  const bool twoDigits = boxGroup(box) != BoxGroup::Video;
  std::snprintf(digits, sizeof digits, twoDigits ? "%02d" : "%d", boxSlot(box));
  return std::string(prefix) + digits;
}
constexpr std::string_view kControlPrefix[] = {"cbVideo", "cbAudio", "cbSub"};
constexpr std::string_view kShortPrefix[] = {"video", "audio", "sub"};
}  // namespace

std::string boxControlName(int box) { return numbered(kControlPrefix[static_cast<int>(boxGroup(box))], box); }
std::string boxShortName(int box) { return numbered(kShortPrefix[static_cast<int>(boxGroup(box))], box); }

// Only the exact spelling matches: "audio05" gives box 13, "audio5" gives nothing.
std::optional<int> boxFromShortName(std::string_view name) {
  for (int box = 0; box < kBoxCount; ++box)
    if (boxShortName(box) == name) return box;
  return std::nullopt;
}

std::string boxSuffix(int box) { return "." + numbered("", box); }

void resetStreamBoxes(WindowOps& window) {
  for (int box = 0; box < kBoxCount; ++box) {
    window.setBoxEnabled(box, false);
    window.setBoxCaption(box, noStreamCaption(box));
  }
}

void logRunDone(WindowOps& window) {
  window.log("Done.");
  window.log("");
  window.slog("Ready", 0);
  window.slog("", 1);
}

bool anyBoxChecked(const WindowOps& window) {
  for (int box = 0; box < kBoxCount; ++box)
    if (window.boxChecked(box)) return true;
  return false;
}

// Both are needed, because resetStreamBoxes() disables a box without unchecking it.
bool demuxesBox(const WindowOps& window, int box) { return window.boxChecked(box) && window.boxEnabled(box); }

bool anyBoxDemuxed(const WindowOps& window) {
  for (int box = 0; box < kBoxCount; ++box)
    if (demuxesBox(window, box)) return true;
  return false;
}

}  // namespace kx
