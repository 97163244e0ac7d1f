#include "runs/rebuild_pack.h"

#include <algorithm>
#include <span>

#include "shared/boxes.h"

namespace kx {

namespace {

// Pack layout: a 14-byte pack header, then the first packet. Offsets within
// a packet: its stream id, PES_header_data_length H, a system header's
// length and bounds.
constexpr std::size_t kFirstPacketAt = 14;
constexpr std::size_t kStreamIdAt = 3;
constexpr std::size_t kHeaderLengthAt = 8;
constexpr std::size_t kSystemHeaderLengthAt = 4;
constexpr std::size_t kAudioBoundAt = kFirstPacketAt + 9;
constexpr std::size_t kVideoBoundAt = kFirstPacketAt + 10;

constexpr std::uint8_t kSystemHeader = 0xBB;
constexpr std::uint8_t kPrivateStream1 = 0xBD;
constexpr std::uint8_t kExtendedStreamId = 0xFD;

// Only the video slots 0 and 1 carry streams; the other video boxes never count.
constexpr std::size_t kVideoSlotsUsed = 2;

enum class Group : std::uint8_t { None, Video, Audio, Subpicture };

// Private stream 1 sub-streams that have a box: sub-pictures, extended
// sub-pictures, AC-3 and DTS, LPCM, MLP, E-AC-3. Every other sub-stream
// (sub-pictures 0x30-0x3F and 0x70-0x7F among them) is copied as it is.
constexpr std::array<Group, 256> kSubstreamGroups = [] {
  std::array<Group, 256> groups{};
  const auto mark = [&](int first, int last, Group group) {
    for (int id = first; id <= last; ++id) groups[id] = group;
  };
  mark(0x20, 0x2F, Group::Subpicture);
  mark(0x60, 0x6F, Group::Subpicture);
  mark(0x80, 0x8F, Group::Audio);
  mark(0xA0, 0xA7, Group::Audio);
  mark(0xB0, 0xB7, Group::Audio);
  mark(0xC0, 0xCF, Group::Audio);
  return groups;
}();

// Where a kept stream's numbers start and how many there are before the
// count would reach into the bits that tell the kind of stream.
struct Numbering {
  std::uint8_t first;
  std::uint8_t span;
};

constexpr Numbering videoNumbering(std::uint8_t id) {
  if (id == 0x55 || id == 0x56) return {0x55, 2};
  return {static_cast<std::uint8_t>(id & 0xFE), 2};
}

constexpr Numbering audioNumbering(std::uint8_t id) {
  if (id >= 0xC0 && id <= 0xCF) return {0xC0, 16};
  return {static_cast<std::uint8_t>(id & 0xF8), 8};
}

constexpr Numbering subpictureNumbering(std::uint8_t id) { return {static_cast<std::uint8_t>(id & 0xE0), 32}; }

struct GroupRule {
  std::span<const std::int32_t> slots;  // the slots that have boxes
  int (*box)(int slot);
  std::uint8_t& count;
  Numbering numbering;
};

bool given(const Renumbering& renumbering, std::uint8_t newId) {
  return std::ranges::find(renumbering.newStreamId, newId) != renumbering.newStreamId.end();
}

// Two streams in one id would be mixed for good: when another kept stream
// has `wanted` already, the lowest id of the kind that none has. A kind has
// at least as many ids as there are source ids that number into it, so one
// is always free.
std::uint8_t unusedId(const Renumbering& renumbering, std::uint8_t wanted, Numbering numbering) {
  if (!given(renumbering, wanted)) return wanted;
  for (int k = 0; k < numbering.span; ++k) {
    const auto candidate = static_cast<std::uint8_t>(numbering.first + k);
    if (!given(renumbering, candidate)) return candidate;
  }
  return wanted;
}

bool dropOrNumber(RunContext ctx, Renumbering& renumbering, std::uint8_t id, const GroupRule& rule) {
  for (std::size_t slot = 0; slot < rule.slots.size(); ++slot) {
    if (rule.slots[slot] != id) continue;
    if (!ctx.window.boxChecked(rule.box(static_cast<int>(slot)))) return true;
    break;
  }
  std::uint8_t& newId = renumbering.newStreamId[id];
  if (newId != kNoNewId) return false;
  std::uint8_t wanted = id;  // a further number would turn the stream into another kind
  if (rule.count < rule.numbering.span) {
    wanted = static_cast<std::uint8_t>(rule.numbering.first + rule.count);
    ++rule.count;
  }
  newId = unusedId(renumbering, wanted, rule.numbering);
  return false;
}

struct Tested {
  Group group = Group::None;
  std::size_t idAt = 0;
};

// The stream of the packet at `at` if it is one of the kinds the drop tests
// decide on. A byte beyond n (a short last pack) matches nothing.
Tested testedStream(const std::uint8_t* pack, std::size_t n, std::size_t at) {
  if (n <= at + kStreamIdAt) return {};
  const std::uint8_t s = pack[at + kStreamIdAt];
  if (s >= 0xE0 && s <= 0xE3) return {Group::Video, at + kStreamIdAt};
  if (s >= 0xC0 && s <= 0xDF) return {Group::Audio, at + kStreamIdAt};
  if ((s != kPrivateStream1 && s != kExtendedStreamId) || n <= at + kHeaderLengthAt) return {};
  const std::size_t headerEnd = at + kHeaderLengthAt + pack[at + kHeaderLengthAt];  // last header byte
  if (s == kPrivateStream1) {
    if (headerEnd + 1 >= n) return {};
    return {kSubstreamGroups[pack[headerEnd + 1]], headerEnd + 1};  // the sub-stream id
  }
  if (headerEnd >= n || (pack[headerEnd] != 0x55 && pack[headerEnd] != 0x56)) return {};
  return {Group::Video, headerEnd};
}

// Where the packet that the drop tests look at begins: the first one, or the
// one behind a system header that opens the pack (DVD muxers put one in front
// of any kind of packet). n when there is none.
std::size_t testedPacketAt(const std::uint8_t* pack, std::size_t n) {
  if (n <= kFirstPacketAt + kStreamIdAt || pack[kFirstPacketAt + kStreamIdAt] != kSystemHeader)
    return kFirstPacketAt;
  if (n <= kFirstPacketAt + kSystemHeaderLengthAt + 1) return n;
  const std::size_t at = kFirstPacketAt + 6 +
                         (std::size_t{pack[kFirstPacketAt + kSystemHeaderLengthAt]} << 8 |
                          pack[kFirstPacketAt + kSystemHeaderLengthAt + 1]);
  if (at + 3 > n || pack[at] != 0x00 || pack[at + 1] != 0x00 || pack[at + 2] != 0x01) return n;
  return at;
}

int checkedBoxes(const WindowOps& window, int (*box)(int), std::size_t slots) {
  int checked = 0;
  for (std::size_t slot = 0; slot < slots; ++slot) checked += window.boxChecked(box(static_cast<int>(slot))) ? 1 : 0;
  return checked;
}

// The bounds count the checked boxes, not the streams present.
void rewriteBounds(const WindowOps& window, std::uint8_t* pack) {
  const int audio = checkedBoxes(window, audioBox, kAudioBoxCount);
  const int video = checkedBoxes(window, videoBox, kVideoSlotsUsed);
  pack[kAudioBoundAt] = static_cast<std::uint8_t>((pack[kAudioBoundAt] & 0x03) | audio << 2);
  pack[kVideoBoundAt] = static_cast<std::uint8_t>((pack[kVideoBoundAt] & 0xE0) | video);
}

bool dropTest(RunContext ctx, Renumbering& renumbering, Group group, std::uint8_t id) {
  switch (group) {
    case Group::Video: return dropVideo(ctx, renumbering, id);
    case Group::Audio: return dropAudio(ctx, renumbering, id);
    case Group::Subpicture: return dropSubpicture(ctx, renumbering, id);
    case Group::None: break;
  }
  return false;
}

}  // namespace

bool dropVideo(RunContext ctx, Renumbering& renumbering, std::uint8_t id) {
  const auto slots = std::span<const std::int32_t>(ctx.state.videoIds).first(kVideoSlotsUsed);
  return dropOrNumber(ctx, renumbering, id, {slots, videoBox, renumbering.videoRenumberCount, videoNumbering(id)});
}

bool dropAudio(RunContext ctx, Renumbering& renumbering, std::uint8_t id) {
  const auto slots = std::span<const std::int32_t>(ctx.state.audioIds).first(kAudioBoxCount);
  return dropOrNumber(ctx, renumbering, id, {slots, audioBox, renumbering.audioRenumberCount, audioNumbering(id)});
}

bool dropSubpicture(RunContext ctx, Renumbering& renumbering, std::uint8_t id) {
  const auto slots = std::span<const std::int32_t>(ctx.state.subpictureIds).first(kSubpictureBoxCount);
  return dropOrNumber(ctx, renumbering, id,
                      {slots, subpictureBox, renumbering.subpictureRenumberCount, subpictureNumbering(id)});
}

bool rebuildPack(RunContext ctx, Renumbering& renumbering, std::uint8_t* pack, std::size_t n) {
  if (n < 4 || pack[0] != 0x00 || pack[1] != 0x00 || pack[2] != 0x01 || pack[3] != 0xBA) return false;
  if (n > kVideoBoundAt && pack[kFirstPacketAt + kStreamIdAt] == kSystemHeader) rewriteBounds(ctx.window, pack);
  const Tested tested = testedStream(pack, n, testedPacketAt(pack, n));
  if (tested.group == Group::None) return true;
  std::uint8_t& id = pack[tested.idAt];
  if (dropTest(ctx, renumbering, tested.group, id)) return false;
  id = renumbering.newStreamId[id];
  return true;
}

}  // namespace kx
