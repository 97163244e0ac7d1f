#pragma once
// A sub-picture stream kept as its packets came, for a conversion that can
// only begin once the pass is over (the Matroska run places captions on a
// clock it knows at the end). Unlike "SP" records, nothing in it depends on
// how unit bytes look:
//
//   stamped (1: 0 or 1) | PTS (8, big-endian, 33 bits, when stamped) | size (4, big-endian) | bytes
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/files.h"
#include "base/media_time.h"
#include "model/subpicture_taker.h"

namespace kx {

class PgsConversion;

class PacketSpool : public SubpictureTaker {
 public:
  // Creates `path`.
  explicit PacketSpool(const std::string& path) { file_.create(path); }

  void take(std::span<const std::uint8_t> run, std::optional<std::uint64_t> pts) override;
  void close() override { file_.close(); }

 private:
  OutputFile file_;
};

// Feeds a spool file to `conversion` as one stream, its 33-bit stamps
// unwrapped to the positions nearest `nearTo` (the part's video start) and one
// another, then moved by `shift`. Throws kx::Error when the file can not be
// read or ends inside a packet.
void convertSpool(const std::string& path, MediaTime shift, MediaTime nearTo, PgsConversion& conversion);

}  // namespace kx
