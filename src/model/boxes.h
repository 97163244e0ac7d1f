#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "model/stream_kinds.h"

namespace kx {

// The 40 stream boxes, numbered in the order resetStreamBoxes walks them:
// cbVideo0..cbVideo7, cbAudio00..cbAudio15, cbSub00..cbSub15.
inline constexpr int kVideoBoxCount = 8;
inline constexpr int kAudioBoxCount = 16;
inline constexpr int kSubpictureBoxCount = 16;
inline constexpr int kBoxCount = kVideoBoxCount + kAudioBoxCount + kSubpictureBoxCount;

using BoxGroup = StreamGroup;

constexpr int videoBox(int slot) { return slot; }
constexpr int audioBox(int slot) { return kVideoBoxCount + slot; }
constexpr int subpictureBox(int slot) { return kVideoBoxCount + kAudioBoxCount + slot; }
constexpr int groupBox(StreamGroup group, int slot) {
  constexpr int kFirstBoxes[] = {videoBox(0), audioBox(0), subpictureBox(0)};
  return kFirstBoxes[static_cast<int>(group)] + slot;
}

BoxGroup boxGroup(int box);
int boxSlot(int box);

// "No video stream", "No audio stream" or "No subpicture".
std::string_view noStreamCaption(int box);

// Control name (cbVideo0, cbAudio05, cbSub12) and the CLI's short name
// (video0, audio05, sub12).
std::string boxControlName(int box);
std::string boxShortName(int box);
std::optional<int> boxFromShortName(std::string_view name);

// Suffix that a Read EVO caption carries: ".0" for video, ".05" otherwise.
std::string boxSuffix(int box);

}  // namespace kx
