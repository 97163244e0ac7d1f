#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"

namespace kx {

// Little-endian PCM as a WAV file carries it.
struct WavFormat {
  std::uint16_t channels = 2;
  std::uint32_t rate = 48000;
  std::uint16_t containerBits = 16;  // 16 or 24 bits a sample takes
  std::uint16_t validBits = 16;      // 20 in a 24-bit container

  bool operator==(const WavFormat&) const = default;
  std::uint16_t frameBytes() const { return static_cast<std::uint16_t>(channels * containerBits / 8); }
};

// The bytes in front of `dataBytes` of samples. Every header has room for
// the size chunk of RF64 (a JUNK chunk until the data passes 4 GiB), so a
// file becomes RF64 by writing its header over once more. More than two
// channels, or more than 16 bits, take WAVE_FORMAT_EXTENSIBLE with a
// channel mask.
std::vector<std::uint8_t> wavHeader(const WavFormat& format, std::uint64_t dataBytes);

// Writes a WAV file whose header, with the sizes in it, is written over at
// close. Failures throw kx::Error naming the file, as every output does.
class WavWriter {
 public:
  void create(const std::string& path);
  // The samples' format, once, before the first samples.
  void begin(const WavFormat& format);
  bool begun() const { return format_.has_value(); }
  void write(std::span<const std::uint8_t> samples);
  // A file that never began says 16-bit stereo at 48 kHz, without samples.
  void close();
  bool isOpen() const { return file_.isOpen(); }
  const std::string& path() const { return file_.path(); }
  std::uint64_t dataBytes() const { return dataBytes_; }

 private:
  OutputFile file_;
  std::optional<WavFormat> format_;
  std::uint64_t dataBytes_ = 0;
};

}  // namespace kx
