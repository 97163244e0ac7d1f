#pragma once
#include <cstdint>
#include <span>

#include "model/stream_kinds.h"

namespace kx {

// What the scanner knows of the packet an audio payload run belongs to.
struct AudioPacket {
  AudioType type = AudioType::Ac3;
  std::uint32_t header = 0;  // LPCM: the three header bytes behind the sub-stream's first four
  bool starts = false;       // the first run of an LPCM packet, whose header is new
  std::uint64_t pts = 0;     // the stream's latest PTS, at or before this packet
};

// An audio output that rewrites its stream as the payload comes (LPCM into
// a WAV file); it takes the place of the stream's plain output. The runs
// above the scanner make them; the router only hands them the runs.
class AudioConverter {
 public:
  virtual ~AudioConverter() = default;
  virtual void take(std::span<const std::uint8_t> run, const AudioPacket& packet) = 0;
  // Writes what is held and closes; a failure throws kx::Error naming the file.
  virtual void close() = 0;
};

}  // namespace kx
