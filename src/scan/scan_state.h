#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "scan/video_entry.h"
#include "reports/frame_counter.h"
#include "reports/picture_clock.h"
#include "model/stream_kinds.h"

namespace kx {

class BlockWriter;

enum class PacketKind : std::uint8_t { None, Video, Audio, Ignored, SkipWhole, MpegAudio, PrivateStream1, Subpicture };

// Per-pass state of the pack scanner. It survives from block to block, so a
// packet header may be split across two blocks.
struct ScanState {
  std::uint32_t recentBytes = 0;
  PacketKind kind = PacketKind::None;
  VideoType videoType = VideoType::Mpeg2;
  std::int32_t videoSlot = -1;
  std::int32_t audioSlot = -1;
  std::int32_t subpictureSlot = -1;
  AudioType audioType = AudioType::Ac3;
  std::int32_t audioSubId = 0;
  std::int32_t packetLeft = 0;
  std::uint8_t lengthBytesDue = 0;
  std::int32_t skipLeft = 0;
  std::uint8_t fixedBytesDue = 0;
  std::uint8_t headerFlags = 0;
  std::uint8_t headerDataLeft = 0;
  std::int32_t ptsBytesDue = 0;
  std::int32_t ptsDtsBytesDue = 0;
  std::int32_t extFlagsDue = 0;
  std::uint8_t extFlags = 0;
  std::int32_t pstdBytesDue = 0;
  std::int32_t ext2BytesDue = 0;
  std::uint32_t stampAccumulator = 0;
  std::uint8_t stampBit32 = 0;  // the stamp's top bit, which the 32-bit stamps leave out
  bool packetStamped = false;   // the current packet's PTS is in packetPts, not yet taken
  std::uint64_t packetPts = 0;  // all 33 bits
  std::uint32_t pendingPts = 0;
  bool ptsPending = false;  // pendingPts holds a stamp not yet used, 0 included
  std::uint32_t videoPts = 0;
  std::uint32_t audioFirstPts = 0;
  std::uint8_t subIdBytesDue = 0;
  std::uint8_t audioHeaderBytesDue = 0;  // LPCM and MLP headers behind the sub-stream's first four bytes
  std::uint32_t audioHeader = 0;         // those bytes of the current packet, the last in bits 7..0
  bool audioHeaderUnread = false;        // the current packet's header has not gone to the router yet
  // Where the first audio frame that begins in the current packet begins in
  // its payload (the packet's stamp is that frame's), from the sub-stream
  // header's first access unit pointer.
  std::int32_t audioUnitOffset = 0;
  bool inPayload = false;
  std::chrono::steady_clock::time_point startTime = std::chrono::steady_clock::now();
  std::array<bool, kAudioSlotCount> audioPtsShown{};
  std::array<bool, kVideoSlotCount> videoPtsShown{};
  StartCodeWindows pictureWindows{};                       // the frame counter's, per video slot
  std::array<VideoEntry, kVideoSlotCount> videoEntries{};  // where each video may start, when it must
  // When each picture of a video written from its entry point is shown.
  std::array<std::optional<PictureClock>, kVideoSlotCount> pictureClocks{};
  bool scrambledShown = false;     // the warning about encrypted packets has been logged
  bool inValidPack = false;        // the last pack header read past has the MPEG-2 marker bits
  std::uint8_t packOffsetDue = 0;  // a pack header crossed the block end: the offset of its next byte
  BlockWriter* writer = nullptr;   // a demux pass's: writes the video runs
  bool countsDropped = false;      // a fast check that its limit will stop: its frame counts go unused

  void clearPendingPts() {
    pendingPts = 0;
    ptsPending = false;
  }
};

}  // namespace kx
