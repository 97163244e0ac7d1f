#include "disc/clip_cut.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "base/read_buffer.h"
#include "base/time_text.h"

namespace kx {

namespace {

// An EVOBU lasts at most about 1.2 s: a clip may end that much after the
// EVO's last picture starts without leaving the EVO.
constexpr std::int64_t kEndSlackTicks = 108108;

// How long the pictures kept beside a clip last: "0.033 s".
constexpr TimeForm kKeptForm{.style = TimeForm::Style::Seconds, .decimals = 3};

// H:MM:SS.mmm: where in its EVO a clip or a picture lies.
std::string evoTimeText(MediaTime time) { return timeText(time, {.decimals = 3}); }

// The last EVOBU whose first picture is at or before `pts` (strictly before
// with `before`); 0 when none is.
std::size_t evobuHolding(const std::vector<Evobu>& evobus, std::int64_t pts, bool before) {
  std::size_t found = 0;
  for (std::size_t k = 0; k < evobus.size(); ++k)
    if (evobus[k].firstVideoPts && (before ? *evobus[k].firstVideoPts < pts : *evobus[k].firstVideoPts <= pts))
      found = k;
  return found;
}

// True once the EVOBU after the clip's last has begun and has a picture
// past the clip's end: reading further changes nothing.
bool pastClipEnd(const EvobuIndex& index, std::int64_t endPts) {
  const std::vector<Evobu>& evobus = index.evobus();
  return evobus.size() >= 2 && std::any_of(evobus.begin(), evobus.end() - 1, [&](const Evobu& e) {
           return e.firstVideoPts && *e.firstVideoPts >= endPts;
         });
}

// A clip whose end is this close to the EVO's last picture ends with it:
// the playlist's clock counts fields, the pictures may be frames.
constexpr std::int64_t kWholeSlackTicks = 9009;
// The first and the last blocks read for the EVO's first and last
// pictures: more than the largest EVOBU at the highest rate.
constexpr std::int64_t kEndBytes = 8 * 1024 * 1024;

// The video time stamps of the file's bytes [from, from + kEndBytes): only
// as far as the first with `firstOnly`.
EvobuIndex indexFrom(const std::string& path, std::int64_t from, bool firstOnly, std::vector<std::uint8_t>& block) {
  SourceFile file;
  file.open(path, from, from + kEndBytes);
  EvobuIndex index;
  while (const std::size_t got = file.read(block.data(), block.size())) {
    index.feed({block.data(), got});
    if (firstOnly && index.firstVideoPts()) break;
  }
  return index;
}

}  // namespace

ClipCut cutOf(const EvobuIndex& index, std::int64_t fileSize, MediaTime clipBegin, MediaTime duration,
              const std::string& evoName) {
  const std::int64_t startPts = clipBegin.ticks();
  const std::int64_t endPts = startPts + duration.ticks();
  const MediaTime lastPicture = MediaTime::fromTicks(index.lastVideoPts().value_or(0));
  const std::int64_t lastPts = index.lastVideoPts().value_or(0);
  const bool readToEnd = index.bytesSeen() >= fileSize;
  if (readToEnd && startPts > lastPts)
    throw Error("The clip from " + evoTimeText(clipBegin) + " starts after the last picture of \"" + evoName +
                "\" (at " + evoTimeText(lastPicture) + ")");
  if (readToEnd && endPts > lastPts + kEndSlackTicks)
    throw Error("The clip from " + evoTimeText(clipBegin) + " to " + evoTimeText(clipBegin + duration) +
                " ends after the last picture of \"" + evoName + "\" (at " + evoTimeText(lastPicture) + ")");
  std::vector<Evobu> evobus = index.evobus();
  if (evobus.empty()) evobus.push_back({0, 0});  // no navigation packs: the file is one unit
  ClipCut cut;
  cut.evobuCount = evobus.size();
  // A clip starts with the picture shown at its time: the one whose stamp
  // lies within half a picture of it, either way, since a playlist's count
  // (1501.5 ticks at 60fps) lands beside the rounded stamp. It ends before
  // the picture shown at its end.
  const std::int64_t half = index.pictureDuration().ticks() / 2;
  cut.firstEvobu = evobuHolding(evobus, startPts + half, false);
  cut.lastEvobu = std::max(cut.firstEvobu, evobuHolding(evobus, endPts - half, true));
  cut.beginByte = cut.firstEvobu == 0 ? 0 : evobus[cut.firstEvobu].offset;
  const bool last = cut.lastEvobu + 1 >= evobus.size();
  cut.endByte = last ? fileSize : evobus[cut.lastEvobu + 1].offset;
  cut.leadIn = MediaTime::fromTicks(
      std::max<std::int64_t>(0, startPts - evobus[cut.firstEvobu].firstVideoPts.value_or(startPts)));
  const std::optional<std::int64_t> nextPts = last ? std::nullopt : evobus[cut.lastEvobu + 1].firstVideoPts;
  cut.tail = MediaTime::fromTicks(std::max<std::int64_t>(0, nextPts.value_or(lastPts) - endPts));
  return cut;
}

ClipCut findClipCut(const std::string& path, MediaTime clipBegin, MediaTime duration,
                    const std::function<void(std::int64_t, std::int64_t)>& progress,
                    const std::function<bool()>& stopped) {
  SourceFile file;
  file.open(path);
  EvobuIndex index;
  const std::int64_t endPts = clipBegin.ticks() + duration.ticks();
  std::vector<std::uint8_t> block(kReadBufferSize);
  while (!pastClipEnd(index, endPts)) {
    const std::size_t got = file.read(block.data(), block.size());
    if (got == 0) break;
    index.feed({block.data(), got});
    if (progress) progress(file.position(), file.size());
    if (stopped && stopped()) return {};
  }
  return cutOf(index, file.size(), clipBegin, duration, path);
}

namespace {

// An EVO's size and, when its first and last blocks show video stamps, the
// time from its first picture's stamp to its last's.
struct EvoExtent {
  std::int64_t size = 0;
  std::optional<MediaTime> lastPicture;
};

EvoExtent evoExtent(const std::string& path) {
  SourceFile file;
  file.open(path);
  EvoExtent extent{file.size(), std::nullopt};
  const std::int64_t tailFrom = std::max<std::int64_t>(0, file.size() - kEndBytes) / EvobuIndex::kPackSize;
  file.close();
  std::vector<std::uint8_t> block(kReadBufferSize);
  const EvobuIndex head = indexFrom(path, 0, true, block);
  const EvobuIndex tail = indexFrom(path, tailFrom * EvobuIndex::kPackSize, false, block);
  if (head.firstVideoPts() && tail.firstVideoPts())
    extent.lastPicture =
        MediaTime::fromTicks(ptsDifference(*head.firstVideoPts(), *tail.firstVideoPts()) + *tail.lastVideoPts());
  return extent;
}

}  // namespace

bool playsWholeEvo(const std::string& path, MediaTime clipBegin, MediaTime duration) {
  if (clipBegin != MediaTime()) return false;
  const EvoExtent extent = evoExtent(path);
  return !extent.lastPicture || duration.ticks() + kWholeSlackTicks >= extent.lastPicture->ticks();
}

std::int64_t clipBytesEstimate(const std::string& path, MediaTime duration) {
  const EvoExtent extent = evoExtent(path);
  if (!extent.lastPicture || *extent.lastPicture <= MediaTime()) return extent.size;
  const double share = static_cast<double>(duration.ticks()) / static_cast<double>(extent.lastPicture->ticks());
  return share >= 1 ? extent.size : static_cast<std::int64_t>(share * static_cast<double>(extent.size)) + 1;
}

std::string cutLogLine(const std::string& evoName, const ClipCut& cut) {
  return evoName + " cut at EVOBU boundaries: bytes " + std::to_string(cut.beginByte) + " to " +
         std::to_string(cut.endByte) + " (EVOBU " + std::to_string(cut.firstEvobu + 1) + " to " +
         std::to_string(cut.lastEvobu + 1) + "), " + timeText(cut.leadIn, kKeptForm) +
         " before the clip's first picture and " + timeText(cut.tail, kKeptForm) + " after its last are kept";
}

}  // namespace kx
