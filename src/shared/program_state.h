#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "shared/files.h"
#include "shared/read_buffer.h"
#include "shared/stream_timing.h"

namespace kx {

// Output slots of a Demux run: video 0-1, audio 00-15, sub-picture 00-15.
inline constexpr int kOutputCount = 34;
constexpr int videoOutput(int slot) { return slot; }
constexpr int audioOutput(int slot) { return 2 + slot; }
constexpr int subpictureOutput(int slot) { return 18 + slot; }

// State that the runs share and that lives as long as the window.
struct ProgramState {
  ProgramState();

  std::unique_ptr<ReadBuffer> readBuffer;
  SourceFile source;

  // -1 for an empty slot, otherwise the id that first claimed it (or 1 for a
  // slot that the playlist named).
  std::array<std::int32_t, 16> videoIds{};
  std::array<std::int32_t, 16> audioIds{};
  std::array<std::int32_t, 32> subpictureIds{};

  std::array<std::int32_t, 2> frameCounts{};

  // Each video and audio stream's time stamps in the last pass (reset when a
  // pass starts).
  StreamTimings timings{};

  bool cancelRequested = false;
  // A demux or rebuild pass is writing: Cancel asks the user first.
  bool askBeforeCancel = false;

  std::array<std::unique_ptr<OutputFile>, kOutputCount> outputs;

  std::string evoDir, evoFileName, evoBaseName, xplDir, xplFileName;

  // Playlist attribute texts by item index 1..8 (stored at 0..7).
  std::array<std::string, 8> videoAttributes, audioAttributes, subpictureAttributes;

  ReadBuffer& buffer() { return *readBuffer; }
  void resetStreamTables();
  // Closes every open output; the first failure is rethrown after all are closed.
  void closeOutputs();
};

}  // namespace kx
