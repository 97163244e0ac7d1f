#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace kx {

// A sub-picture output that takes the stream as it comes (the Matroska run
// converting it to PGS) in place of the slot's record file, so that no unit
// byte is ever read back as a record header. The runs above the scanner make
// them; the router only hands them the runs.
class SubpictureTaker {
 public:
  virtual ~SubpictureTaker() = default;
  // A run of a packet's payload after its sub-stream id; `pts`, all 33 bits,
  // with the first run of a packet that carries one.
  virtual void take(std::span<const std::uint8_t> run, std::optional<std::uint64_t> pts) = 0;
  // The end of the stream; a failure throws kx::Error naming the file.
  virtual void close() = 0;
};

}  // namespace kx
