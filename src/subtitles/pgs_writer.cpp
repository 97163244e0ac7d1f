/*
 * Lays captions out as PGS segments in the caller's buffer. show() writes a caption's first
 * display set at once but only remembers its palette changes and end, since the next caption may
 * cut them short; closeShown() writes them once the next show() or finish() sets the limit. The
 * index map made by chooseIndices() serves both the pixels and the caption's later palettes, so it
 * must stay unchanged while the caption is shown. finish() belongs after the last show().
 */
#include "subtitles/pgs_writer.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "base/byte_order.h"

namespace kx {

namespace {

// Run-length bytes in an object's first fragment and in each later one: what
// BDSup2Sub writes, a little below the 65535-byte segment limit.
constexpr std::size_t kFirstFragmentRuns = 0xFFE4, kLaterFragmentRuns = 0xFFEB;
constexpr std::uint8_t kFirstFragment = 0x80, kLastFragment = 0x40;
constexpr std::uint8_t kFrameRate = 0x10;  // 23.976: players and mkvmerge pass it over
// The long form has 14 bits for a length: 6 in the flag byte and 8 in the next.
constexpr std::uint32_t kLongestRun = 16383;
constexpr std::uint8_t kPaletteOnly = 0x80;  // a composition that changes only the palette

// Squared difference over all four channels; alpha counts like the others, so a faint colour is
// not readily taken for a solid one.
int distance(const PaletteEntry& a, const PaletteEntry& b) {
  const auto d = [](int x, int y) { return (x - y) * (x - y); };
  return d(a.y, b.y) + d(a.cr, b.cr) + d(a.cb, b.cb) + d(a.alpha, b.alpha);
}

}  // namespace

// Writes the 13-byte header only. `size` must equal what the caller appends next, because a reader
// finds the following segment by it.
void PgsWriter::segment(std::vector<std::uint8_t>& out, std::int64_t pts, std::uint8_t type, std::size_t size) {
  out.push_back('P');
  out.push_back('G');
  appendBigEndian(out, static_cast<std::uint32_t>(pts), 4);
  appendBigEndian(out, 0, 4);
  out.push_back(type);
  appendBigEndian(out, static_cast<std::uint32_t>(size), 2);
}

void PgsWriter::composition(std::vector<std::uint8_t>& out, std::int64_t pts, bool object, std::uint8_t state,
                            bool paletteOnly) {
  // 11 bytes of common fields, and 8 more when the object is placed.
  segment(out, pts, kPgsComposition, object ? 19 : 11);
  appendBigEndian(out, videoWidth_, 2);
  appendBigEndian(out, videoHeight_, 2);
  out.push_back(kFrameRate);
  // Counts all display sets, palette updates and clearing ones included, and wraps to 0 after
  // 65535.
  appendBigEndian(out, composition_++, 2);
  out.push_back(state);
  out.push_back(paletteOnly ? kPaletteOnly : 0);
  out.push_back(0);  // palette 0
  out.push_back(object ? 1 : 0);
  if (!object) return;
  appendBigEndian(out, 0, 2);  // object 0
  out.push_back(0);            // in window 0
  out.push_back(forced_ ? kPgsForcedObject : 0);
  // The window is exactly as large as the caption, so the object sits at the window's own corner.
  appendBigEndian(out, windowX_, 2);
  appendBigEndian(out, windowY_, 2);
}

void PgsWriter::window(std::vector<std::uint8_t>& out, std::int64_t pts) {
  segment(out, pts, kPgsWindow, 10);
  out.push_back(1);
  out.push_back(0);
  appendBigEndian(out, windowX_, 2);
  appendBigEndian(out, windowY_, 2);
  appendBigEndian(out, windowWidth_, 2);
  appendBigEndian(out, windowHeight_, 2);
}

// The caption's colours as they are, but for the last entry, which PGS
// keeps transparent: a visible colour there moves to an entry no pixel uses,
// or, with all 256 in use, to the nearest colour.
void PgsWriter::chooseIndices(const SubpictureBitmap& caption) {
  std::iota(indexOf_.begin(), indexOf_.end(), std::uint8_t{0});
  movedTo_.reset();
  // Nothing needs to move when the caption has no entry 255 of its own or that entry is invisible
  // anyway.
  if (caption.colours < 256 || caption.palette[kPgsTransparentEntry].alpha == 0) return;
  std::array<bool, 256> used{};
  for (std::uint8_t p : caption.pixels) used[p] = true;
  if (!used[kPgsTransparentEntry]) return;
  const PaletteEntry& moving = caption.palette[kPgsTransparentEntry];
  // The search stops short of entry 255, which is the one being vacated.
  const auto freeEntry = std::find(used.begin(), used.end() - 1, false);
  if (freeEntry != used.end() - 1) {
    movedTo_ = static_cast<std::uint8_t>(freeEntry - used.begin());
    indexOf_[kPgsTransparentEntry] = *movedTo_;
    return;
  }
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < kPgsTransparentEntry; ++i)
    if (distance(caption.palette[i], moving) < distance(caption.palette[nearest], moving)) nearest = i;
  indexOf_[kPgsTransparentEntry] = static_cast<std::uint8_t>(nearest);
}

void PgsWriter::palette(std::vector<std::uint8_t>& out, std::int64_t pts, const Palette& colours) {
  // Entry 255 is always written apart from the rest: 4 colours make 5 entries and 27 bytes, 256
  // colours make 256 entries and 1282 bytes.
  const std::size_t entries = std::min<std::size_t>(colours_, kPgsTransparentEntry);
  segment(out, pts, kPgsPalette, 2 + 5 * (entries + 1));
  out.push_back(0);  // palette 0
  out.push_back(paletteVersion_++);
  const auto entry = [&](std::size_t index, const PaletteEntry& e) {
    out.insert(out.end(), {static_cast<std::uint8_t>(index), e.y, e.cr, e.cb, e.alpha});
  };
  // If entry 255 moved to 7, slot 7 carries the colour of 255. Palette updates go through the same
  // swap, so they fit pixels that were sent before.
  for (std::size_t i = 0; i < entries; ++i) entry(i, colours[movedTo_ == i ? kPgsTransparentEntry : i]);
  entry(kPgsTransparentEntry, PaletteEntry{16, 128, 128, 0});
}

// Per line: CC (one pixel, CC != 0), 00 0L / 00 4L LL (L of colour 0),
// 00 8L CC / 00 CL LL CC (L of CC), then 00 00.
void PgsWriter::encodeRuns(const SubpictureBitmap& caption) {
  runs_.clear();
  const std::size_t width = caption.width;
  for (std::size_t row = 0; row < caption.height; ++row) {
    const std::uint8_t* line = caption.pixels.data() + row * width;
    for (std::size_t x = 0; x < width;) {
      // Colours are compared after mapping, so pixels moved to another entry join the runs of that
      // entry.
      const std::uint8_t colour = indexOf_[line[x]];
      std::size_t end = x + 1;
      while (end < width && end - x < kLongestRun && indexOf_[line[end]] == colour) ++end;
      const auto length = static_cast<std::uint32_t>(end - x);
      x = end;
      // One or two pixels are shorter as plain bytes than as a 3-byte code. Colour 0 can not be
      // written plainly, because a zero byte opens a code.
      if (colour != 0 && length < 3) {
        runs_.insert(runs_.end(), length, colour);
        continue;
      }
      runs_.push_back(0);
      // 300 pixels of colour 5 become 00 C1 2C 05: 0xC0 for long and coloured, then 300 as 0x12C.
      // Ten pixels of colour 0 become 00 0A.
      const std::uint8_t flags = static_cast<std::uint8_t>((length >= 64 ? 0x40 : 0) | (colour != 0 ? 0x80 : 0));
      if (length >= 64) {
        runs_.push_back(static_cast<std::uint8_t>(flags | length >> 8));
        runs_.push_back(static_cast<std::uint8_t>(length));
      } else {
        runs_.push_back(static_cast<std::uint8_t>(flags | length));
      }
      if (colour != 0) runs_.push_back(colour);
    }
    runs_.push_back(0);
    runs_.push_back(0);
  }
}

void PgsWriter::objects(std::vector<std::uint8_t>& out, std::int64_t pts, const SubpictureBitmap& caption) {
  encodeRuns(caption);
  std::size_t at = 0;
  do {
    const bool first = at == 0;
    // With 11 or 4 bytes of fields in front, a full fragment's payload is 65519 bytes either way.
    const std::size_t room = first ? kFirstFragmentRuns : kLaterFragmentRuns;
    const std::size_t take = std::min(room, runs_.size() - at);
    const bool last = at + take == runs_.size();
    segment(out, pts, kPgsObject, (first ? 11 : 4) + take);
    appendBigEndian(out, 0, 2);  // object 0
    out.push_back(0);            // version 0
    out.push_back(static_cast<std::uint8_t>((first ? kFirstFragment : 0) | (last ? kLastFragment : 0)));
    if (first) {
      // Covers the run bytes of all fragments plus the 4 bytes of width and height, so the picture
      // must be encoded in full before the first fragment is written.
      const auto length = static_cast<std::uint32_t>(runs_.size() + 4);
      out.push_back(static_cast<std::uint8_t>(length >> 16));
      appendBigEndian(out, length & 0xFFFF, 2);
      appendBigEndian(out, caption.width, 2);
      appendBigEndian(out, caption.height, 2);
    }
    out.insert(out.end(), runs_.begin() + static_cast<std::ptrdiff_t>(at),
               runs_.begin() + static_cast<std::ptrdiff_t>(at + take));
    at += take;
  } while (at < runs_.size());
}

void PgsWriter::clear(std::vector<std::uint8_t>& out, std::int64_t pts) {
  composition(out, pts, false, 0, false);
  window(out, pts);
  segment(out, pts, kPgsEnd, 0);
}

void PgsWriter::closeShown(std::int64_t until, std::vector<std::uint8_t>& out) {
  if (!showing_) return;
  // With an end at 900 and the next caption at 600, `last` is 600: a change at 600 or later is
  // dropped.
  const std::int64_t last = pendingEnd_ ? std::min(*pendingEnd_, until) : until;
  for (const PaletteChange& change : pendingChanges_) {
    if (change.time <= shownStart_ || change.time >= last) continue;
    composition(out, change.time, true, 0, true);
    palette(out, change.time, change.palette);
    segment(out, change.time, kPgsEnd, 0);
  }
  // An end at or after `until` needs no clearing set, since the next caption's epoch takes over
  // the screen.
  if (pendingEnd_ && *pendingEnd_ < until) clear(out, *pendingEnd_);
  showing_ = false;
}

void PgsWriter::show(const SubpictureBitmap& caption, std::int64_t start, std::optional<std::int64_t> end,
                     std::span<const PaletteChange> changes, std::vector<std::uint8_t>& out) {
  // A caption still shown at this start is replaced by the new epoch.
  closeShown(start, out);
  // The fields below may change only now: closeShown() writes the old caption's updates with its
  // own window, forced flag, colour count and index map.
  showing_ = true;
  shownStart_ = start;
  // An end that is not after the start counts as no end.
  pendingEnd_ = end && *end > start ? end : std::nullopt;
  pendingChanges_.assign(changes.begin(), changes.end());
  windowX_ = caption.x;
  windowY_ = caption.y;
  windowWidth_ = caption.width;
  windowHeight_ = caption.height;
  forced_ = caption.forced;
  colours_ = caption.colours;
  paletteVersion_ = 0;
  chooseIndices(caption);
  composition(out, start, true, kPgsEpochStart, false);
  window(out, start);
  palette(out, start, caption.palette);
  objects(out, start, caption);
  segment(out, start, kPgsEnd, 0);
}

void PgsWriter::finish(std::optional<std::int64_t> end, std::vector<std::uint8_t>& out) {
  if (showing_ && !pendingEnd_ && end && *end > shownStart_) pendingEnd_ = end;
  // No next caption sets a limit, so all later changes before the end are written; without any end
  // the caption is never cleared.
  closeShown(std::numeric_limits<std::int64_t>::max(), out);
}

}  // namespace kx
