#include "reports/ac3_info.h"

#include <array>
#include <string>

namespace kx {
namespace {

constexpr std::array<std::uint32_t, 4> kSamplingRates = {48000, 44100, 32000, 0};
constexpr std::array<std::uint32_t, 19> kAc3BitRates = {32000,  40000,  48000,  56000,  64000,  80000,  96000,
                                                        112000, 128000, 160000, 192000, 224000, 256000, 320000,
                                                        384000, 448000, 512000, 576000, 640000};
constexpr std::array<std::uint32_t, 4> kBlocksPerFrame = {1, 2, 3, 6};
constexpr std::array<const char*, 8> kChannelModes = {"1+1", "1/0", "2/0", "3/0", "2/1", "3/1", "2/2", "3/2"};

constexpr std::uint32_t kSyncWord = 0x0B77;
constexpr int kHeaderBytes = 5;

// The five bytes after the sync word, H1..H5.
using Header = std::array<std::uint8_t, kHeaderBytes>;

bool isEac3(std::uint32_t bsid) { return bsid >= 11 && bsid <= 16; }

// Writes the lines of one header; returns whether it was valid.
bool report(const Header& h, std::int32_t streamNumber, LogSink& log) {
  const std::uint32_t frameSizeField = (h[0] & 0x7u) << 8 | h[1];
  const std::uint32_t samplingRate = kSamplingRates[h[2] >> 6];
  const std::uint32_t rateIndex = (h[2] >> 1) & 0x1Fu;
  const std::uint32_t blocks = kBlocksPerFrame[(h[2] >> 4) & 0x3u];
  const std::uint32_t lfeOn = h[2] & 0x1u;
  const std::uint32_t bsid = h[3] >> 3;
  const std::uint32_t bsmod = h[3] & 0x7u;
  const std::string stream = "   Stream " + std::to_string(streamNumber);

  if (isEac3(bsid)) {
    const std::uint32_t frameBytes = (frameSizeField + 1) * 2;
    // Without a sampling rate there is no frame duration to rate the frame by.
    const std::uint32_t bitRate = samplingRate == 0 ? 0 : frameBytes * 8 * (750 / blocks) / 4;
    log.log(stream + " is Dolby Digital Plus");
    log.log("   frame size = " + std::to_string(frameBytes) + ", number of blocks per frame = " + std::to_string(blocks));
    log.log("   bitrate = " + std::to_string(bitRate) + ", sampling rate = " + std::to_string(samplingRate));
    log.log(std::string("   mode = ") + kChannelModes[(h[2] >> 1) & 0x7u] + ", bsid = " + std::to_string(bsid) +
            ", lfe on =" + std::to_string(lfeOn));
    return samplingRate != 0;
  }

  // Indexes past the table are frame size codes A/52 does not define.
  const std::uint32_t bitRate = rateIndex < kAc3BitRates.size() ? kAc3BitRates[rateIndex] : 0;
  log.log(stream + " is Dolby Digital");
  log.log("   bitrate = " + std::to_string(bitRate) + ", sampling rate = " + std::to_string(samplingRate));
  log.log(std::string("   mode = ") + kChannelModes[h[4] >> 5] + ", bsid = " + std::to_string(bsid) +
          ", bsmod =" + std::to_string(bsmod));
  return samplingRate != 0 && bitRate != 0;
}

}  // namespace

void reportEac3(std::span<const std::uint8_t> run, std::int32_t streamNumber, LogSink& log) {
  std::uint32_t sync = 0;
  int countdown = 0;  // header bytes still to read; 0 while searching
  Header header{};
  for (const std::uint8_t byte : run) {
    sync = (sync << 8 | byte) & 0xFFFFu;
    if (countdown > 0) {
      header[static_cast<std::size_t>(kHeaderBytes - countdown)] = byte;
      if (--countdown == 0 && report(header, streamNumber, log)) return;
    } else if (sync == kSyncWord) {
      countdown = kHeaderBytes;
    }
  }
}

}  // namespace kx
