#include "codecs/frame_bytes.h"

#include <algorithm>

namespace kx {

void FrameBytes::beginRun(std::span<const std::uint8_t> run) {
  run_ = run;
  runCopied_ = 0;
  lent_ = false;
  // Room for the whole run behind the kept bytes, so that the frames lent
  // from the buffer during this run never move; grown by doubling, so that
  // a frame that crosses many runs is not copied once per run.
  std::vector<std::uint8_t>& buffer = kept();
  const std::size_t wanted = buffer.size() + run.size();
  if (!buffer.empty() && buffer.capacity() < wanted) buffer.reserve(std::max(wanted, 2 * buffer.capacity()));
}

std::span<const std::uint8_t> FrameBytes::bytes(std::uint64_t begin, std::uint64_t end) {
  const auto size = static_cast<std::size_t>(end - begin);
  if (begin >= runStart_) return run_.subspan(static_cast<std::size_t>(begin - runStart_), size);
  std::vector<std::uint8_t>& buffer = kept();
  const std::size_t fromRun = end > runStart_ ? static_cast<std::size_t>(end - runStart_) : 0;
  if (fromRun > runCopied_) {
    buffer.insert(buffer.end(), run_.begin() + static_cast<std::ptrdiff_t>(runCopied_),
                  run_.begin() + static_cast<std::ptrdiff_t>(fromRun));
    runCopied_ = fromRun;
  }
  lent_ = true;
  return std::span(buffer).subspan(static_cast<std::size_t>(begin - keptStart_), size);
}

void FrameBytes::endRun(std::uint64_t from) {
  from = std::max(from, keptStart_);
  std::vector<std::uint8_t>& buffer = kept();
  const std::uint64_t bufferEnd = keptStart_ + buffer.size();
  const auto dropped = static_cast<std::size_t>(std::min(from, bufferEnd) - keptStart_);
  const std::uint64_t runFrom = std::max(from, bufferEnd);
  const auto runTail = run_.subspan(static_cast<std::size_t>(runFrom - runStart_));
  if (lent_) {
    std::vector<std::uint8_t>& spare = buffers_[1 - live_];
    spare.assign(buffer.begin() + static_cast<std::ptrdiff_t>(dropped), buffer.end());
    spare.insert(spare.end(), runTail.begin(), runTail.end());
    live_ = 1 - live_;
  } else {
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(dropped));
    buffer.insert(buffer.end(), runTail.begin(), runTail.end());
  }
  keptStart_ = from;
  runStart_ += run_.size();
  run_ = {};
  runCopied_ = 0;
  lent_ = false;
}

}  // namespace kx
