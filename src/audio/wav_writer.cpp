/*
 * Builds WAV headers and writes the file around them. begin() writes a header for zero bytes of
 * data to hold the place, write() appends samples and counts them, and close() replaces the header
 * once the total is known. The calls run create(), begin(), write(), close(). The header's length
 * depends on the format alone, so the replacement covers exactly the room left for it.
 */
#include "audio/wav_writer.h"
#include "base/byte_order.h"

#include <array>
#include <limits>

namespace kx {

namespace {

// Speaker masks of WAVE_FORMAT_EXTENSIBLE by channel count: mono (centre),
// stereo, 3.0, quad, 5.0, 5.1, 6.1, 7.1.
constexpr std::array<std::uint32_t, 8> kChannelMasks = {0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};

// KSDATAFORMAT_SUBTYPE_PCM
constexpr std::array<std::uint8_t, 16> kPcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr std::uint32_t kSizeChunkBody = 28;  // ds64: RIFF size, data size, sample count (8 each), table length
// Fills the 32-bit size fields of an RF64 file, whose real sizes are in the ds64 chunk.
constexpr std::uint32_t kNoSize = 0xFFFFFFFF;

class LittleEndian {
 public:
  explicit LittleEndian(std::vector<std::uint8_t>& out) : out_(out) {}
  void tag(const char (&text)[5]) { out_.insert(out_.end(), text, text + 4); }
  void u16(std::uint16_t v) { appendLittleEndian(out_, v, 2); }
  void u32(std::uint32_t v) { appendLittleEndian(out_, v, 4); }
  void u64(std::uint64_t v) { appendLittleEndian(out_, v, 8); }
  void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }

 private:
  std::vector<std::uint8_t>& out_;
};

bool extensible(const WavFormat& format) {
  return format.channels > 2 || format.containerBits > 16 || format.validBits != format.containerBits;
}

}  // namespace

std::vector<std::uint8_t> wavHeader(const WavFormat& format, std::uint64_t dataBytes) {
  const bool wide = extensible(format);
  const std::uint32_t fmtBytes = wide ? 40 : 16;
  // 80 bytes for plain PCM and 104 for the extensible form, whether the size chunk is JUNK or
  // ds64.
  const std::uint32_t headerBytes = 12 + 8 + kSizeChunkBody + 8 + fmtBytes + 8;
  // A chunk of odd size is followed by a pad byte.
  const std::uint64_t riffBytes = headerBytes - 8 + dataBytes + dataBytes % 2;
  // With an 80-byte header, 4294967222 data bytes give a RIFF size of 4294967294 and stay RIFF;
  // one byte more brings a pad byte too, reaches 4294967296 and turns the file to RF64.
  const bool rf64 = riffBytes > std::numeric_limits<std::uint32_t>::max();

  std::vector<std::uint8_t> header;
  header.reserve(headerBytes);
  LittleEndian out(header);
  out.tag(rf64 ? "RF64" : "RIFF");
  out.u32(rf64 ? kNoSize : static_cast<std::uint32_t>(riffBytes));
  out.tag("WAVE");
  out.tag(rf64 ? "ds64" : "JUNK");
  out.u32(kSizeChunkBody);
  if (rf64) {
    out.u64(riffBytes);
    out.u64(dataBytes);
    out.u64(dataBytes / format.frameBytes());
    out.u32(0);
  } else {
    out.zeros(kSizeChunkBody);
  }
  out.tag("fmt ");
  out.u32(fmtBytes);
  out.u16(wide ? 0xFFFE : 1);
  out.u16(format.channels);
  out.u32(format.rate);
  out.u32(format.rate * format.frameBytes());
  out.u16(format.frameBytes());
  out.u16(format.containerBits);
  if (wide) {
    // Counts the extension bytes that follow: two for the valid bits, four for the mask, sixteen
    // for the subformat.
    out.u16(22);
    out.u16(format.validBits);
    out.u32(kChannelMasks[(format.channels - 1u) % kChannelMasks.size()]);
    header.insert(header.end(), kPcmSubFormat.begin(), kPcmSubFormat.end());
  }
  out.tag("data");
  // The data size leaves out the pad byte, which only the RIFF size counts.
  out.u32(rf64 ? kNoSize : static_cast<std::uint32_t>(dataBytes));
  return header;
}

void WavWriter::create(const std::string& path) {
  file_.create(path);
  format_.reset();
  dataBytes_ = 0;
}

void WavWriter::begin(const WavFormat& format) {
  format_ = format;
  const auto room = wavHeader(format, 0);
  file_.write(room.data(), room.size());
}

void WavWriter::write(std::span<const std::uint8_t> samples) {
  file_.write(samples.data(), samples.size());
  dataBytes_ += samples.size();
}

void WavWriter::close() {
  if (!file_.isOpen()) return;
  if (!format_) begin(WavFormat{});
  // The pad is not added to dataBytes_, since wavHeader() works it out from the odd count.
  if (dataBytes_ % 2 != 0) {
    constexpr std::uint8_t kPad = 0;
    file_.write(&kPad, 1);
  }
  file_.closeWithStart(wavHeader(*format_, dataBytes_));
}

}  // namespace kx
