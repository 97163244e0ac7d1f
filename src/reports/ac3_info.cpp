#include "reports/ac3_info.h"

#include <array>
#include <cstddef>
#include <string>

#include "base/bit_reader.h"

namespace kx {
namespace {

constexpr std::array<std::uint32_t, 4> kSamplingRates = {48000, 44100, 32000, 0};
constexpr std::array<std::uint32_t, 19> kAc3BitRates = {32000,  40000,  48000,  56000,  64000,  80000,  96000,
                                                        112000, 128000, 160000, 192000, 224000, 256000, 320000,
                                                        384000, 448000, 512000, 576000, 640000};
constexpr std::array<std::uint32_t, 4> kBlocksPerFrame = {1, 2, 3, 6};
constexpr std::array<const char*, 8> kChannelModes = {"1+1", "1/0", "2/0", "3/0", "2/1", "3/1", "2/2", "3/2"};

constexpr int kHeaderBytes = 5;

// The five bytes after the sync word 0B 77, H1..H5.
using Header = std::span<const std::uint8_t, kHeaderBytes>;

std::string streamLine(std::int32_t streamNumber, const char* kind) {
  return "   Stream " + std::to_string(streamNumber) + " is " + kind;
}

// Each writes the lines of one header and returns whether it was valid.
bool reportEac3Header(Header header, std::int32_t streamNumber, LogSink& log) {
  BitReader bits(header);
  bits.skip(5);  // strmtyp, substreamid
  const std::uint32_t frameBytes = (bits.get(11) + 1) * 2;
  const std::uint32_t samplingRate = kSamplingRates[bits.get(2)];
  const std::uint32_t blocks = kBlocksPerFrame[bits.get(2)];  // fscod2 when fscod is 3
  const char* mode = kChannelModes[bits.get(3)];
  const std::uint32_t lfeOn = bits.get(1);
  const std::uint32_t bsid = bits.get(5);
  // Without a sampling rate there is no frame duration to rate the frame by.
  const std::uint32_t bitRate = samplingRate == 0 ? 0 : frameBytes * 8 * (750 / blocks) / 4;
  log.log(streamLine(streamNumber, "Dolby Digital Plus"));
  log.log("   frame size = " + std::to_string(frameBytes) + ", number of blocks per frame = " + std::to_string(blocks));
  log.log("   bitrate = " + std::to_string(bitRate) + ", sampling rate = " + std::to_string(samplingRate));
  log.log(std::string("   mode = ") + mode + ", bsid = " + std::to_string(bsid) + ", lfe on =" + std::to_string(lfeOn));
  return samplingRate != 0;
}

bool reportAc3Header(Header header, std::int32_t streamNumber, LogSink& log) {
  BitReader bits(header);
  bits.skip(16);  // crc1
  const std::uint32_t samplingRate = kSamplingRates[bits.get(2)];
  // Two frame size codes to a bit rate; indexes past the table are codes A/52
  // does not define.
  const std::uint32_t rateIndex = bits.get(6) >> 1;
  const std::uint32_t bitRate = rateIndex < kAc3BitRates.size() ? kAc3BitRates[rateIndex] : 0;
  const std::uint32_t bsid = bits.get(5);
  const std::uint32_t bsmod = bits.get(3);
  const char* mode = kChannelModes[bits.get(3)];
  log.log(streamLine(streamNumber, "Dolby Digital"));
  log.log("   bitrate = " + std::to_string(bitRate) + ", sampling rate = " + std::to_string(samplingRate));
  log.log(std::string("   mode = ") + mode + ", bsid = " + std::to_string(bsid) + ", bsmod =" + std::to_string(bsmod));
  return samplingRate != 0 && bitRate != 0;
}

}  // namespace

void reportEac3(std::span<const std::uint8_t> run, std::int32_t streamNumber, LogSink& log) {
  // The five bytes after a sync word are header bytes whatever they hold, a
  // sync word among them too; after an invalid header the search goes on
  // from its last byte.
  for (std::size_t at = 0; at + 2 + kHeaderBytes <= run.size(); ++at) {
    if (run[at] != 0x0B || run[at + 1] != 0x77) continue;
    const Header header = run.subspan(at + 2).first<kHeaderBytes>();
    // bsid, at the top of H4 in both syntaxes, tells them apart.
    const std::uint32_t bsid = BitReader(header.subspan<3>()).get(5);
    const bool isEac3 = bsid >= 11 && bsid <= 16;
    if (isEac3 ? reportEac3Header(header, streamNumber, log) : reportAc3Header(header, streamNumber, log)) return;
    at += kHeaderBytes;
  }
}

}  // namespace kx
