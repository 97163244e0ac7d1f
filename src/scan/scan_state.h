#pragma once
#include <array>
#include <chrono>
#include <cstdint>

#include "reports/frame_counter.h"
#include "shared/stream_kinds.h"

namespace kx {

enum class PacketKind : std::uint8_t { None, Video, Audio, Ignored, SkipWhole, MpegAudio, PrivateStream1, Subpicture };

// Per-pass state of the pack scanner. It survives from block to block, so a
// packet header may be split across two blocks.
struct ScanState {
  std::uint32_t RecentBytes = 0;
  PacketKind Kind = PacketKind::None;
  VideoType videoType = VideoType::Mpeg2;
  std::int32_t VideoSlot = -1;
  std::int32_t AudioSlot = -1;
  std::int32_t SubpictureSlot = -1;
  AudioType audioType = AudioType::Ac3;
  std::int32_t AudioSubId = 0;
  std::int32_t PacketLeft = 0;
  std::uint8_t LengthBytesDue = 0;
  std::int32_t SkipLeft = 0;
  std::uint8_t FixedBytesDue = 0;
  std::uint8_t HeaderFlags = 0;
  std::uint8_t HeaderDataLeft = 0;
  std::int32_t PtsBytesDue = 0;
  std::int32_t PtsDtsBytesDue = 0;
  std::int32_t ExtFlagsDue = 0;
  std::uint8_t ExtFlags = 0;
  std::int32_t PstdBytesDue = 0;
  std::int32_t Ext2BytesDue = 0;
  std::uint32_t StampAccumulator = 0;
  std::uint8_t StampBit32 = 0;        // the stamp's top bit, which the 32-bit stamps leave out
  bool PacketStamped = false;         // the current packet's PTS is in PacketPts, not yet taken
  std::uint64_t PacketPts = 0;        // all 33 bits
  std::uint32_t PendingPts = 0;
  std::uint32_t VideoPts = 0;
  std::uint32_t AudioFirstPts = 0;
  std::uint8_t SubIdBytesDue = 0;
  std::uint8_t LpcmBytesDue = 0;
  std::int32_t MlpBytesDue = 0;
  bool InPayload = false;
  std::chrono::steady_clock::time_point StartTime = std::chrono::steady_clock::now();
  std::array<bool, 16> AudioPtsShown{};
  std::array<bool, 2> VideoPtsShown{};
  StartCodeWindows PictureWindows{};  // the frame counter's, per video slot
  bool ScrambledShown = false;  // the warning about encrypted packets has been logged
  bool InValidPack = false;     // the last pack header read past has the MPEG-2 marker bits
  std::uint8_t PackOffsetDue = 0;  // a pack header crossed the block end: the offset of its next byte
};

}  // namespace kx
