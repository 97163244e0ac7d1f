#include "scan/payload_router.h"

#include <utility>

#include "audio/lpcm_header.h"
#include "reports/ac3_info.h"
#include "reports/frame_counter.h"
#include "reports/h264_info.h"
#include "reports/mpeg2_info.h"
#include "reports/picture_clock.h"
#include "reports/picture_size.h"
#include "reports/vc1_info.h"
#include "base/block_writer.h"
#include "model/boxes.h"
#include "base/hex_text.h"
#include "base/byte_order.h"

namespace kx {

namespace {

// An output exists only while its box was checked when the run began: a box
// checked later has none.
OutputFile* openOutput(ProgramState& state, int output) {
  return state.outputs[static_cast<std::size_t>(output)].get();
}

int boxOf(const ProgramState& state, int output) { return state.outputBoxes[static_cast<std::size_t>(output)]; }

// Video runs are lent to the writer's thread, which writes them from where
// they lie once the block is handed over. Audio and sub-picture runs are
// small, and their outputs copy them into a buffer in any case: this thread
// does that itself, which leaves the writer's thread, the busier of the
// two, only the video.
void lendVideo(const ScanState& scan, ProgramState& state, int output, std::span<const std::uint8_t> run) {
  if (OutputFile* file = openOutput(state, output)) scan.writer->lend(*file, run);
}
void writeHere(ProgramState& state, int output, std::span<const std::uint8_t> bytes) {
  if (OutputFile* file = openOutput(state, output)) file->write(bytes.data(), bytes.size());
}

// An audio slot with a converter has no plain output: the converter takes
// the run with what the scanner knows of its packet.
void writeAudio(std::span<const std::uint8_t> run, ScanState& scan, ProgramState& state) {
  const auto slot = static_cast<std::size_t>(scan.audioSlot);
  AudioConverter* converter = slot < state.audioConverters.size() ? state.audioConverters[slot].get() : nullptr;
  if (!converter) return writeHere(state, audioOutput(scan.audioSlot), run);
  const AudioPacket packet{.type = scan.audioType,
                           .header = scan.audioHeader & 0xFFFFFF,
                           .starts = std::exchange(scan.audioHeaderUnread, false),
                           .pts = state.timings[static_cast<std::size_t>(audioOutput(scan.audioSlot))].lastPts};
  converter->take(run, packet);
}

void reportVideo(const ScanState& scan, std::span<const std::uint8_t> run, LogSink& log) {
  switch (scan.videoType) {
    case VideoType::Vc1: reportVc1(run, scan.videoPts, log); break;
    case VideoType::H264: reportH264(run, scan.videoPts, log); break;
    case VideoType::Mpeg2: reportMpeg2(run, scan.videoPts, log); break;
  }
}

void routeScan(std::span<const std::uint8_t> run, ScanState& scan, RunContext ctx) {
  auto& window = ctx.window;
  if (!ctx.state.selection.options.details) return;
  if (scan.kind == PacketKind::Audio) {
    auto& shown = scan.audioPtsShown[static_cast<std::size_t>(scan.audioSlot)];
    if (shown) return;
    shown = true;
    window.log("   First PTS = " + hex8(scan.audioFirstPts));
    if (scan.audioType == AudioType::Eac3) reportEac3(run, scan.audioSlot, window);
    if (scan.audioType == AudioType::Lpcm) reportLpcm(scan.audioHeader, scan.audioSlot, window);
  } else if (scan.kind == PacketKind::Video) {
    auto& shown = scan.videoPtsShown[static_cast<std::size_t>(scan.videoSlot)];
    if (shown) return;
    shown = true;
    // The stream's own first stamp: its first packet may carry a PTS without a DTS.
    const StreamTiming& timing = ctx.state.timings[static_cast<std::size_t>(videoOutput(scan.videoSlot))];
    window.log("   First PTS = " + hex8(timing.stamped ? static_cast<std::uint32_t>(timing.firstPts) : scan.videoPts));
    reportVideo(scan, run, window);
  }
}

// The boxes as the run took them: a click during the pass changes nothing.
bool keeps(const ProgramState& state, int output) { return state.selection.isChecked(boxOf(state, output)); }

void routeDemux(std::span<const std::uint8_t> run, ScanState& scan, ProgramState& state) {
  switch (scan.kind) {
    case PacketKind::Video:
      if (state.selection.isChecked(videoBox(scan.videoSlot))) lendVideo(scan, state, videoOutput(scan.videoSlot), run);
      break;
    case PacketKind::Audio:
      if (keeps(state, audioOutput(scan.audioSlot))) writeAudio(run, scan, state);
      break;
    case PacketKind::Subpicture: {
      const std::int32_t slot = scan.subpictureSlot;
      if (slot >= kSubpictureOutputCount || !keeps(state, subpictureOutput(slot))) break;
      if (SubpictureTaker* taker = state.subpictureTakers[static_cast<std::size_t>(slot)].get()) {
        taker->take(run, std::exchange(scan.packetStamped, false) ? std::optional(scan.packetPts) : std::nullopt);
        break;
      }
      if (scan.ptsPending) {
        // The sub-picture record header: "SP", the PTS little-endian, four zero bytes.
        std::uint8_t header[10] = {'S', 'P'};
        writeLittleEndian(header + 2, scan.pendingPts, 4);
        writeHere(state, subpictureOutput(slot), header);
        scan.clearPendingPts();
      }
      writeHere(state, subpictureOutput(slot), run);
      break;
    }
    default: break;
  }
}

void clockPictures(std::span<const std::uint8_t> bytes, ScanState& scan);

// A video that must start at its entry point: what comes before it is
// neither written nor timed. The part of `run` to pass on.
std::span<const std::uint8_t> fromVideoEntry(std::span<const std::uint8_t> run, ScanState& scan, ProgramState& state) {
  const auto slot = static_cast<std::size_t>(scan.videoSlot);
  VideoEntry& entry = scan.videoEntries[slot];
  if (entry.open()) return run;
  std::int64_t& before = state.videoBytesBeforeEntry[slot];
  const VideoEntry::Found found = entry.find(run, scan.videoType);
  if (!found.found) {
    before += static_cast<std::int64_t>(run.size());
    scan.packetStamped = false;  // its picture is left out
    return {};
  }
  // The packet's stamp belongs to the first picture that begins in it.
  if (found.pictureBefore) scan.packetStamped = false;
  before += static_cast<std::int64_t>(found.offset) - static_cast<std::int64_t>(found.carried);
  if (found.carried > 0) {
    const auto carried = entry.carried(found);
    lendVideo(scan, state, videoOutput(scan.videoSlot), carried);
    clockPictures(carried, scan);
  }
  return run.subspan(found.offset);
}

// The pictures of a video written from its entry point, for when each is
// shown: the stamp, if the packet has one, goes with the bytes that follow.
void clockPictures(std::span<const std::uint8_t> bytes, ScanState& scan) {
  if (!PictureClock::knows(scan.videoType)) return;
  auto& clock = scan.pictureClocks[static_cast<std::size_t>(scan.videoSlot)];
  if (!clock) clock.emplace(scan.videoType);
  if (scan.packetStamped) clock->stamp(scan.packetPts);
  clock->feed(bytes);
}

// Each stream's time stamps, measured here rather than taken from the log:
// the first stamp of a packet and its payload bytes.
void timePayload(std::int32_t length, ScanState& scan, StreamTimings& timings) {
  int index = -1;
  if (scan.kind == PacketKind::Video)
    index = videoOutput(scan.videoSlot);
  else if (scan.kind == PacketKind::Audio && scan.audioSlot >= 0 && scan.audioSlot < kAudioSlotCount)
    index = audioOutput(scan.audioSlot);
  if (index < 0) return;
  StreamTiming& timing = timings[static_cast<std::size_t>(index)];
  if (scan.packetStamped) {
    timing.stamp(scan.packetPts, scan.kind == PacketKind::Audio ? scan.audioUnitOffset : 0);
    scan.packetStamped = false;
  }
  timing.bytes += length;
}

// Each video's picture size, from its first sequence header: sub-pictures
// are placed on it.
void notePictureSize(std::span<const std::uint8_t> run, const ScanState& scan, ProgramState& state) {
  PictureSize& size = state.videoSizes[static_cast<std::size_t>(scan.videoSlot)];
  if (size.known()) return;
  if (const auto found = sequencePictureSize(scan.videoType, run)) size = *found;
}

}  // namespace

void routePayload(std::span<const std::uint8_t> run, PassMode mode, ScanState& scan, RunContext ctx) {
  const PacketKind kind = scan.kind;
  if (kind != PacketKind::Video && kind != PacketKind::Audio && kind != PacketKind::Subpicture) return;
  // A video run before any video slot is known (an 0xFD packet without its
  // extension) has no stream to belong to.
  if (kind == PacketKind::Video && (scan.videoSlot < 0 || scan.videoSlot >= kVideoSlotCount)) return;

  if (kind == PacketKind::Video && mode == PassMode::Demux && ctx.state.videoFromEntry) {
    run = fromVideoEntry(run, scan, ctx.state);
    if (run.empty()) return;
    clockPictures(run, scan);
    timePayload(static_cast<std::int32_t>(run.size()), scan, ctx.state.timings);
  } else {
    timePayload(static_cast<std::int32_t>(run.size()), scan, ctx.state.timings);
  }

  if (kind == PacketKind::Video) notePictureSize(run, scan, ctx.state);

  if (kind == PacketKind::Video && !scan.countsDropped && ctx.state.selection.options.countFrames &&
      (mode == PassMode::Scan || ctx.state.selection.isChecked(videoBox(scan.videoSlot))))
    countFrames(run, scan.videoSlot, scan.videoType, scan.pictureWindows, ctx.state.frameCounts);

  if (mode == PassMode::Scan)
    routeScan(run, scan, ctx);
  else
    routeDemux(run, scan, ctx.state);
}

void timeClockedPictures(const ScanState& scan, StreamTimings& timings) {
  for (int slot = 0; slot < kVideoSlotCount; ++slot) {
    const auto& clock = scan.pictureClocks[static_cast<std::size_t>(slot)];
    StreamTiming& timing = timings[static_cast<std::size_t>(videoOutput(slot))];
    if (clock) timing.pictures = clock->shown(timing.firstPts);
  }
}

}  // namespace kx
