#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "model/program_state.h"

namespace kx {

inline constexpr std::size_t kPackSize = 2048;
inline constexpr std::uint8_t kNoNewId = 0xFF;

// The new ids of one Rebuild run. Both files of a two-part feature share
// them, so a stream keeps the id it received in the first file.
struct Renumbering {
  Renumbering() { newStreamId.fill(kNoNewId); }

  // Indexed by the id as found in the source: stream id, private stream 1
  // sub-stream id or VC-1 stream id extension (equal values share an entry).
  std::array<std::uint8_t, 256> newStreamId;
  std::uint8_t videoRenumberCount = 0;
  std::uint8_t audioRenumberCount = 0;
  std::uint8_t subpictureRenumberCount = 0;

  std::uint8_t& renumberCount(StreamGroup group) {
    if (group == StreamGroup::Video) return videoRenumberCount;
    return group == StreamGroup::Audio ? audioRenumberCount : subpictureRenumberCount;
  }
};

// Decides one pack of n bytes (n < 2048 only for the last one of a file) and
// edits it in place: system-header bounds from the boxes checked in the
// run's selection (ProgramState::selection), the kept stream's new id. Returns true when the pack is to be written.
bool rebuildPack(const ProgramState& state, Renumbering& renumbering, std::uint8_t* pack, std::size_t n);

}  // namespace kx
