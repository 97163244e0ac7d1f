#include "reports/ac3_info.h"

#include <array>
#include <cstddef>
#include <string>

#include "codecs/ac3_headers.h"

namespace kx {
namespace {

constexpr std::array<const char*, 8> kChannelModes = {"1+1", "1/0", "2/0", "3/0", "2/1", "3/1", "2/2", "3/2"};

std::string streamLine(std::int32_t streamNumber, const char* kind) {
  return "   Stream " + std::to_string(streamNumber) + " is " + kind;
}

// Each writes the lines of one header and returns whether it was valid.
bool reportEac3Header(const Ac3Header& h, std::int32_t streamNumber, LogSink& log) {
  // The rate as Read EVO has always printed it: the frame's bits over the
  // length of its blocks at 48 kHz, whatever the sampling rate.
  const std::uint32_t bitRate = h.sampleRate == 0 ? 0 : h.frameBytes * 8 * (750 / h.blocks) / 4;
  log.log(streamLine(streamNumber, "Dolby Digital Plus"));
  log.log("   frame size = " + std::to_string(h.frameBytes) +
          ", number of blocks per frame = " + std::to_string(h.blocks));
  log.log("   bitrate = " + std::to_string(bitRate) + ", sampling rate = " + std::to_string(h.sampleRate));
  log.log(std::string("   mode = ") + kChannelModes[h.acmod] + ", bsid = " + std::to_string(h.bsid) +
          ", lfe on =" + std::to_string(h.lfeOn ? 1 : 0));
  return h.sampleRate != 0;
}

bool reportAc3Header(const Ac3Header& h, std::int32_t streamNumber, LogSink& log) {
  log.log(streamLine(streamNumber, "Dolby Digital"));
  log.log("   bitrate = " + std::to_string(h.bitRate) + ", sampling rate = " + std::to_string(h.sampleRate));
  log.log(std::string("   mode = ") + kChannelModes[h.acmod] + ", bsid = " + std::to_string(h.bsid) +
          ", bsmod =" + std::to_string(h.bsmod));
  return h.sampleRate != 0 && h.bitRate != 0;
}

}  // namespace

void reportEac3(std::span<const std::uint8_t> run, std::int32_t streamNumber, LogSink& log) {
  // The header bytes after a sync word are header bytes whatever they hold,
  // a sync word among them too; after an invalid header the search goes on
  // from its last byte.
  for (std::size_t at = 0; at + kAc3HeaderBytes <= run.size(); ++at) {
    if (!atAc3Sync(run.subspan(at))) continue;
    const Ac3Header h = readAc3Header(run.subspan(at, kAc3HeaderBytes));
    if (h.eac3 ? reportEac3Header(h, streamNumber, log) : reportAc3Header(h, streamNumber, log)) return;
    at += kAc3HeaderBytes - 2;
  }
}

}  // namespace kx
