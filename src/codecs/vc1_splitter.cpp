/*
 * Tells the base splitter where a VC-1 frame begins. A new frame opens only when none is open or
 * the open one already has its picture, so a sequence header, entry point and frame code in a row
 * share one frame. The last frame rate read stays in rate_ and gives later pictures their
 * duration.
 */
#include "codecs/vc1_splitter.h"

#include <optional>

#include "codecs/frame_rate.h"
#include "codecs/start_code_splitter.h"
#include "codecs/vc1_headers.h"

namespace kx {

namespace {
// Enough of a sequence header to hold its frame rate.
constexpr std::size_t kSequenceBytes = 32;
}  // namespace

class Vc1Splitter final : public StartCodeSplitter {
 public:
  Vc1Splitter() : StartCodeSplitter(false) {}

 private:
  std::size_t unitBegins(std::uint8_t code) override;
  void unitHeader(std::span<const std::uint8_t> bytes) override;

  std::optional<FrameRate> rate_;
};

std::size_t Vc1Splitter::unitBegins(std::uint8_t code) {
  const bool leads = code == vc1::kSequenceCode || code == vc1::kEntryPointCode;
  if (!leads && code != vc1::kFrameCode) return 0;
  if (!frameOpen() || frame().picture) openFrameAtUnit();
  if (leads) {
    frame().key = true;
    // The one added byte is the code itself, which unitHeader() skips.
    return code == vc1::kSequenceCode ? 1 + kSequenceBytes : 0;
  }
  frame().picture = true;
  if (rate_) frame().duration = rate_->period();
  return 0;
}

void Vc1Splitter::unitHeader(std::span<const std::uint8_t> bytes) {
  if (const auto sequence = vc1::parseSequenceHeader(bytes.subspan(1)))
    if (const auto rate = sequence->frameRate()) rate_ = rate;
}

std::unique_ptr<FrameSplitter> makeVc1Splitter() { return std::make_unique<Vc1Splitter>(); }

}  // namespace kx
