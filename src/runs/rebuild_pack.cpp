#include "runs/rebuild_pack.h"

#include <algorithm>
#include <optional>
#include <span>

#include "model/boxes.h"
#include "scan/pack_header.h"
#include "base/byte_order.h"

namespace kx {

namespace {

// Pack layout: a 14-byte pack header, then the first packet. Offsets within
// a packet: its stream id, PES_header_data_length H; a system header's
// fields where one is the first packet.
constexpr std::size_t kFirstPacketAt = kPackHeaderSize;
constexpr std::size_t kStreamIdAt = 3;
constexpr std::size_t kHeaderLengthAt = 8;
constexpr std::size_t kAudioBoundAt = kFirstPacketAt + system_header::kAudioBoundAt;
constexpr std::size_t kVideoBoundAt = kFirstPacketAt + system_header::kVideoBoundAt;
constexpr std::uint8_t kPrivateStream1 = 0xBD;
constexpr std::uint8_t kExtendedStreamId = 0xFD;

// The group of a stream whose slot has a box; every other stream
// (sub-pictures 0x30-0x3F and 0x70-0x7F among them) is copied as it is.
std::optional<StreamGroup> boxedGroup(IdSpace space, std::uint8_t id) {
  const StreamKind* kind = findKind(space, id);
  if (!kind || kind->slot(id) >= outputCount(kind->group)) return std::nullopt;
  return kind->group;
}

// Where a kept stream's numbers start and how many there are before the
// count would reach into the ids of another kind.
struct Numbering {
  std::uint8_t first;
  int span;
};

// MPEG audio ids 0xC0-0xCF are numbered as the DD+ ids they equal, the
// others in blocks of eight.
Numbering numberingOf(StreamGroup group, std::uint8_t id) {
  if (const StreamKind* kind = findKind(group, id)) return {kind->firstId, kind->idCount()};
  return {static_cast<std::uint8_t>(id & 0xF8), 8};
}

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

// The drop test: true when the id sits in a slot whose box was unchecked
// when the run began. A kept id without a new id receives the next one of
// its group.
bool dropOrNumber(const ProgramState& state, Renumbering& renumbering, StreamGroup group, std::uint8_t id) {
  const auto slots = state.slotIds(group).first(static_cast<std::size_t>(outputCount(group)));
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    if (slots[slot] != id) continue;
    if (!state.selection.isChecked(groupBox(group, static_cast<int>(slot)))) return true;
    break;
  }
  std::uint8_t& newId = renumbering.newStreamId[id];
  if (newId != kNoNewId) return false;
  const Numbering numbering = numberingOf(group, id);
  std::uint8_t& count = renumbering.renumberCount(group);
  std::uint8_t wanted = id;  // a further number would turn the stream into another kind
  if (count < numbering.span) {
    wanted = static_cast<std::uint8_t>(numbering.first + count);
    ++count;
  }
  newId = unusedId(renumbering, wanted, numbering);
  return false;
}

struct Tested {
  std::optional<StreamGroup> group;
  std::size_t idAt = 0;
};

// The stream of the packet at `at` if it is one of the kinds the drop tests
// decide on. A byte beyond n (a short last pack) matches nothing.
Tested testedStream(const std::uint8_t* pack, std::size_t n, std::size_t at) {
  if (n <= at + kStreamIdAt) return {};
  const std::uint8_t s = pack[at + kStreamIdAt];
  if (const auto group = boxedGroup(IdSpace::StreamId, s)) return {group, at + kStreamIdAt};
  // MPEG audio has no box: its packets are numbered with the audio ones and
  // dropped with the sub-stream that has the same id.
  if (isMpegAudioId(s)) return {StreamGroup::Audio, at + kStreamIdAt};
  if ((s != kPrivateStream1 && s != kExtendedStreamId) || n <= at + kHeaderLengthAt) return {};
  const std::size_t headerEnd = at + kHeaderLengthAt + pack[at + kHeaderLengthAt];  // last header byte
  if (s == kPrivateStream1) {
    if (headerEnd + 1 >= n) return {};
    return {boxedGroup(IdSpace::Substream, pack[headerEnd + 1]), headerEnd + 1};  // the sub-stream id
  }
  if (headerEnd >= n) return {};
  return {boxedGroup(IdSpace::StreamIdExtension, pack[headerEnd]), headerEnd};
}

// Where the packet that the drop tests look at begins: the first one, or the
// one behind a system header that opens the pack (DVD muxers put one in front
// of any kind of packet). n when there is none.
std::size_t testedPacketAt(const std::uint8_t* pack, std::size_t n) {
  namespace sh = system_header;
  if (n <= kFirstPacketAt + kStreamIdAt || pack[kFirstPacketAt + kStreamIdAt] != sh::kStreamId) return kFirstPacketAt;
  if (n <= kFirstPacketAt + sh::kLengthAt + 1) return n;
  const std::size_t at = kFirstPacketAt + sh::kFixedBytes + readBe16(pack + kFirstPacketAt + sh::kLengthAt);
  if (at + 3 > n || pack[at] != 0x00 || pack[at + 1] != 0x00 || pack[at + 2] != 0x01) return n;
  return at;
}

// Only the boxes of slots that carry streams count (not cbVideo2..7).
int checkedBoxes(const RunSelection& selection, StreamGroup group) {
  int checked = 0;
  for (int slot = 0; slot < outputCount(group); ++slot) checked += selection.isChecked(groupBox(group, slot)) ? 1 : 0;
  return checked;
}

// The bounds count the checked boxes, not the streams present.
void rewriteBounds(const RunSelection& selection, std::uint8_t* pack) {
  const int audio = checkedBoxes(selection, StreamGroup::Audio);
  const int video = checkedBoxes(selection, StreamGroup::Video);
  namespace sh = system_header;
  constexpr int kBelowAudioBound = (1 << sh::kAudioBoundShift) - 1, kVideoBound = (1 << sh::kVideoBoundBits) - 1;
  pack[kAudioBoundAt] =
      static_cast<std::uint8_t>((pack[kAudioBoundAt] & kBelowAudioBound) | audio << sh::kAudioBoundShift);
  pack[kVideoBoundAt] = static_cast<std::uint8_t>((pack[kVideoBoundAt] & ~kVideoBound) | video);
}

}  // namespace

bool rebuildPack(const ProgramState& state, Renumbering& renumbering, std::uint8_t* pack, std::size_t n) {
  if (n < 4 || pack[0] != 0x00 || pack[1] != 0x00 || pack[2] != 0x01 || pack[3] != 0xBA) return false;
  if (n > kVideoBoundAt && pack[kFirstPacketAt + kStreamIdAt] == system_header::kStreamId)
    rewriteBounds(state.selection, pack);
  const Tested tested = testedStream(pack, n, testedPacketAt(pack, n));
  if (!tested.group) return true;
  std::uint8_t& id = pack[tested.idAt];
  if (dropOrNumber(state, renumbering, *tested.group, id)) return false;
  id = renumbering.newStreamId[id];
  return true;
}

}  // namespace kx
