#include "codecs/start_code_splitter.h"

#include <algorithm>

namespace kx {

namespace {
// A header longer than this is read as far as this: enough for a sequence
// parameter set with its VUI timing.
constexpr std::size_t kLongestHeader = 512;
// A start code and the zero byte that may lead it.
constexpr std::uint64_t kLongestCode = 4;
// A header is read once this many bytes after it are seen too: until then
// its last bytes may turn out to open the next unit, wherever the runs are
// cut.
constexpr std::size_t kLookAhead = kLongestCode + 1;
}  // namespace

StartCodeSplitter::StartCodeSplitter(bool zeroByteLeads) : zeroByteLeads_(zeroByteLeads) {
  header_.reserve(kLongestHeader + kLookAhead);
  stamps_.reserve(8);
}

void StartCodeSplitter::feed(std::span<const std::uint8_t> run, std::optional<std::uint64_t> pts,
                             const FrameSink& sink) {
  sink_ = &sink;
  if (pts) addStamp(*pts);
  bytes_.beginRun(run);
  for (std::size_t at = 0; at < run.size();) {
    const std::uint32_t seenBefore = codes_.recent();
    const std::size_t next = at + codes_.find(run.subspan(at));
    if (!codes_.atCode()) {
      if (headerWanted_ > 0) addToHeader(run.subspan(at, next - at));
      at = next;
      continue;
    }
    const std::size_t codeByte = next - 1;
    const std::uint64_t start = unitStartOf(run, codeByte, at, seenBefore);
    if (headerWanted_ > 0) {
      // The header ends where the new unit begins, perhaps in a run before.
      const std::uint64_t scanned = bytes_.runStart() + at;
      if (start > scanned)
        addToHeader(run.subspan(at, static_cast<std::size_t>(start - scanned)));
      else  // the new code's zeros may be the old one's code byte: 00 00 01 00 00 01
        header_.resize(std::min(header_.size(), std::max<std::size_t>(1, static_cast<std::size_t>(start - unitCode_))));
      if (headerWanted_ > 0) endHeader();
    }
    beginUnit(start, bytes_.runStart() + codeByte, run[codeByte]);
    at = next;
  }
  bytes_.endRun(open_ ? frameStart_ : nextFrameStart());
  sink_ = nullptr;
}

// Where the unit whose code byte is run[codeByte] begins. `seenBefore`
// holds the four bytes before `scannedFrom`, where the search that found
// the code began: a zero byte that leads the code may lie in a run before.
std::uint64_t StartCodeSplitter::unitStartOf(std::span<const std::uint8_t> run, std::size_t codeByte,
                                             std::size_t scannedFrom, std::uint32_t seenBefore) const {
  const std::uint64_t codeStart = bytes_.runStart() + codeByte - 3;
  if (!zeroByteLeads_) return codeStart;
  const auto leading =
      codeByte >= 4 ? run[codeByte - 4] : static_cast<std::uint8_t>(seenBefore >> 8 * (scannedFrom + 3 - codeByte));
  return leading == 0 ? codeStart - 1 : codeStart;
}

void StartCodeSplitter::beginUnit(std::uint64_t start, std::uint64_t codeAt, std::uint8_t code) {
  unitStart_ = start;
  unitCode_ = codeAt;
  headerWanted_ = std::min(unitBegins(code), kLongestHeader);
  header_.assign(1, code);
  if (headerWanted_ == 1) endHeader();
}

void StartCodeSplitter::addToHeader(std::span<const std::uint8_t> bytes) {
  const std::size_t taken = std::min(bytes.size(), headerWanted_ + kLookAhead - header_.size());
  header_.insert(header_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
  if (header_.size() == headerWanted_ + kLookAhead) endHeader();
}

void StartCodeSplitter::endHeader() {
  header_.resize(std::min(header_.size(), headerWanted_));
  headerWanted_ = 0;
  unitHeader(header_);
}

void StartCodeSplitter::finish(const FrameSink& sink) {
  sink_ = &sink;
  if (headerWanted_ > 0) endHeader();
  if (open_) giveFrame(bytes_.runStart());
  open_ = false;
  stamps_.clear();
  sink_ = nullptr;
}

void StartCodeSplitter::openFrameAtUnit() {
  if (open_) giveFrame(unitStart_);
  open_ = true;
  frameStart_ = unitStart_;
  framePts_ = takeStamp(unitStart_);
  frame_ = {};
}

void StartCodeSplitter::giveFrame(std::uint64_t end) {
  if (!frame_.picture || end <= frameStart_) return;
  (*sink_)(Frame{bytes_.bytes(frameStart_, end), framePts_, frame_.duration, frame_.key});
}

std::uint64_t StartCodeSplitter::nextFrameStart() const {
  if (headerWanted_ > 0) return unitStart_;
  const std::uint64_t end = bytes_.runEnd();
  return end > kLongestCode ? end - kLongestCode : 0;
}

// The stamp of the run about to be fed. It waits for the first frame that
// begins after the run does: the runs of a packet after its first, and the
// packets without a stamp, come with none, so a stamp whose packet began no
// frame goes to the next frame that begins. Of the stamps before a frame,
// the last is the frame's; those before it are no frame's.
void StartCodeSplitter::addStamp(std::uint64_t pts) {
  const std::uint64_t at = bytes_.runEnd(), earliest = nextFrameStart();
  const auto later = std::find_if(stamps_.begin(), stamps_.end(), [&](const Stamp& s) { return s.at > earliest; });
  if (later - stamps_.begin() > 1) stamps_.erase(stamps_.begin(), later - 1);
  if (!stamps_.empty() && stamps_.back().at == at) stamps_.pop_back();
  stamps_.push_back({at, pts});
}

std::optional<std::uint64_t> StartCodeSplitter::takeStamp(std::uint64_t at) {
  const auto later = std::find_if(stamps_.begin(), stamps_.end(), [&](const Stamp& s) { return s.at > at; });
  if (later == stamps_.begin()) return std::nullopt;
  const std::uint64_t pts = (later - 1)->pts;
  stamps_.erase(stamps_.begin(), later);
  return pts;
}

}  // namespace kx
