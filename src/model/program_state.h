#pragma once
#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/files.h"
#include "base/read_buffer.h"
#include "model/audio_converter.h"
#include "model/run_selection.h"
#include "model/stream_kinds.h"
#include "model/stream_timing.h"
#include "model/picture_size.h"
#include "model/subpicture_taker.h"

namespace kx {

// The output files of a Demux run: one per video slot, per audio slot and
// per sub-picture slot that has a box.
inline constexpr int kSubpictureOutputCount = 16;
constexpr int videoOutput(int slot) { return slot; }
constexpr int audioOutput(int slot) { return kVideoSlotCount + slot; }
constexpr int subpictureOutput(int slot) { return audioOutput(kAudioSlotCount) + slot; }
inline constexpr int kOutputCount = subpictureOutput(kSubpictureOutputCount);

constexpr int outputCount(StreamGroup group) {
  constexpr int kCounts[] = {kVideoSlotCount, kAudioSlotCount, kSubpictureOutputCount};
  return kCounts[static_cast<int>(group)];
}
constexpr int firstOutput(StreamGroup group) {
  constexpr int kFirsts[] = {videoOutput(0), audioOutput(0), subpictureOutput(0)};
  return kFirsts[static_cast<int>(group)];
}
constexpr StreamGroup outputGroup(int output) {
  if (output < audioOutput(0)) return StreamGroup::Video;
  return output < subpictureOutput(0) ? StreamGroup::Audio : StreamGroup::Subpicture;
}
constexpr int outputSlot(int output) { return output - firstOutput(outputGroup(output)); }

// State that the runs share and that lives as long as the window.
struct ProgramState {
  ProgramState();

  std::unique_ptr<ReadBuffer> readBuffer;
  SourceFile source;

  // -1 for an empty slot, otherwise the id that first claimed it (or 1 for a
  // slot that the playlist named). A playlist may name video tracks 1 to
  // kPlaylistVideoTracks; a pass fills only the first kVideoSlotCount.
  static constexpr std::size_t kPlaylistVideoTracks = 16;
  std::array<std::int32_t, kPlaylistVideoTracks> videoIds{};
  std::array<std::int32_t, kAudioSlotCount> audioIds{};
  std::array<std::int32_t, kSubpictureSlotCount> subpictureIds{};

  std::array<std::int32_t, kVideoSlotCount> frameCounts{};  // per video slot

  // Each video and audio stream's time stamps in the last pass (reset when a
  // pass starts).
  StreamTimings timings{};
  // The MPEG audio streams (0xC0-0xDF) the last pass met, bit n for 0xC0 + n:
  // counted, but no run takes them.
  std::uint32_t mpegAudioStreams = 0;
  // A demux pass writes MPEG-2 and VC-1 video from its first sequence
  // header on (the Matroska run's work files); the bytes left out before it
  // in the last pass, per video slot.
  bool videoFromEntry = false;
  std::array<std::int64_t, kVideoSlotCount> videoBytesBeforeEntry{};

  // What the window chose when the running run began (takeSelection): the
  // passes read it, never the window.
  RunSelection selection;

  bool cancelRequested = false;
  // A demux or rebuild pass is writing: Cancel asks the user first.
  bool askBeforeCancel = false;
  // Work of the run that goes on outside its thread (a child process), held
  // (true) while Cancel's question is open and let go on (false) after No;
  // none when empty.
  std::function<void(bool hold)> holdOutsideWork;

  std::array<std::unique_ptr<OutputFile>, kOutputCount> outputs;
  // The box whose check in the selection keeps an output written during a
  // demux pass: its own, but in a pass over a clip of a title, where the
  // clip's stream may play another of the title's tracks, that track's. Back
  // to their own when the outputs are closed.
  std::array<int, kOutputCount> outputBoxes{};
  // An audio slot's converter, where the run writes the stream in another
  // form; the slot then has no plain output.
  std::array<std::unique_ptr<AudioConverter>, kAudioSlotCount> audioConverters;
  // A sub-picture slot's taker, where the run converts the stream as it
  // comes; the slot then has no record file.
  std::array<std::unique_ptr<SubpictureTaker>, kSubpictureOutputCount> subpictureTakers;
  // Each video slot's picture size, from its first sequence header in the
  // last pass (reset when a pass starts).
  std::array<PictureSize, kVideoSlotCount> videoSizes{};

  std::string evoDir, evoFileName, evoBaseName, xplDir, xplFileName;

  // Playlist attribute texts by item index 1..8 (stored at 0..7).
  std::array<std::string, 8> videoAttributes, audioAttributes, subpictureAttributes;

  ReadBuffer& buffer() { return *readBuffer; }
  // A group's slot table: videoIds, audioIds or subpictureIds.
  std::span<const std::int32_t> slotIds(StreamGroup group) const;
  void resetStreamTables();
  // Closes every open output and converter, and gives each output its own
  // box again; the first failure is rethrown after all are closed.
  void closeOutputs();
};

}  // namespace kx
