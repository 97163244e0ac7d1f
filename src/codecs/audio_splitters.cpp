/*
 * Works out, for each audio codec, how many bytes a unit takes and how long it plays. Each
 * subclass hands SyncFrameSplitter a header size and answers readUnit() with the unit's size,
 * whether it belongs to the frame before it, and its duration. An empty SyncUnit stands for bytes
 * that open no acceptable unit. Only the MLP splitter changes its state between units, because its
 * ordinary units are read with the last valid major sync.
 */
#include "codecs/audio_splitters.h"

#include "codecs/ac3_headers.h"
#include "codecs/dts_headers.h"
#include "codecs/mlp_headers.h"
#include "codecs/sync_frame_splitter.h"

namespace kx {
namespace {

class DolbySplitter final : public SyncFrameSplitter {
 public:
  DolbySplitter() : SyncFrameSplitter(kAc3HeaderBytes) {}

 private:
  SyncUnit readUnit(std::span<const std::uint8_t> header) override {
    if (!atAc3Sync(header)) return {};
    const Ac3Header h = readAc3Header(header);
    if (!h.valid()) return {};
    return {h.frameBytes, h.streamType == Ac3StreamType::Dependent, samplesTime(h.samples(), h.sampleRate)};
  }
};

class DtsSplitter final : public SyncFrameSplitter {
 public:
  DtsSplitter() : SyncFrameSplitter(kDtsHeaderBytes) {}

 private:
  SyncUnit readUnit(std::span<const std::uint8_t> header) override {
    if (const auto core = readDtsCoreHeader(header); core && core->valid())
      return {core->frameBytes, false, samplesTime(core->samples(), core->sampleRate)};
    // An extension passes true so that it joins the core frame before it, while a core passes
    // false and opens a frame.
    if (const auto extension = readDtsExtensionHeader(header); extension && extension->valid())
      return {extension->frameBytes, true, samplesTime(extension->samples, extension->referenceClock)};
    return {};
  }
};

// Units before the first major sync are passed over: what they are is not
// known yet, and a decoder starts at a major sync.
class MlpSplitter final : public SyncFrameSplitter {
 public:
  MlpSplitter() : SyncFrameSplitter(kMlpMajorSyncBytes) {}

 private:
  static constexpr std::uint32_t kMajorSyncUnitBytes = 32;  // the unit's header and the 28 of the major sync

  SyncUnit readUnit(std::span<const std::uint8_t> header) override {
    if (header.size() < kMlpUnitHeaderBytes) return {};
    const std::uint32_t bytes = mlpUnitBytes(header.first<kMlpUnitHeaderBytes>());
    if (const auto major = readMlpMajorSync(header)) {
      // Checked before sync_ is written, so a major sync that is turned down leaves the last good
      // one in force.
      if (!major->valid() || bytes < kMajorSyncUnitBytes) return {};
      sync_ = *major;
      return {bytes, false, samplesTime(major->unitSamples, major->sampleRate), true};
    }
    // The check needs the substream count, which comes from a major sync, so no ordinary unit
    // passes until one has been met.
    if (!sync_ || bytes < kMlpUnitHeaderBytes || !mlpUnitChecksOut(header, sync_->substreams)) return {};
    return {bytes, false, samplesTime(sync_->unitSamples, sync_->sampleRate), false, false};
  }

  std::optional<MlpMajorSync> sync_;  // the last one met
};

class LpcmSplitter final : public SyncFrameSplitter {
 public:
  explicit LpcmSplitter(const LpcmFormat& format)
      : SyncFrameSplitter(1),
        frame_{lpcmFrameBytes(format), false, samplesTime(lpcmFrameInstants(format), format.rate)} {}

 private:
  // The header bytes are ignored: size and duration follow from the format alone and were worked
  // out once in the constructor.
  SyncUnit readUnit(std::span<const std::uint8_t>) override { return frame_; }

  SyncUnit frame_;
};

}  // namespace

std::unique_ptr<FrameSplitter> makeAudioSplitter(AudioType type, const LpcmFormat& lpcm) {
  switch (type) {
    case AudioType::Ac3:
    case AudioType::Eac3: return std::make_unique<DolbySplitter>();
    case AudioType::Dts: return std::make_unique<DtsSplitter>();
    case AudioType::Lpcm: return std::make_unique<LpcmSplitter>(lpcm);
    case AudioType::Mlp: return std::make_unique<MlpSplitter>();
  }
  return nullptr;
}

}  // namespace kx
