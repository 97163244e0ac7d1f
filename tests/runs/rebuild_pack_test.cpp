#include "runs/rebuild_pack.h"

#include <gtest/gtest.h>

#include "fixtures/headless_session.h"
#include "rebuild_fixture.h"
#include "model/boxes.h"

namespace kx::test {
namespace {

struct RebuildPack : ::testing::Test, fixtures::HeadlessSession {
  Renumbering renumbering;

  // A box as the run took it when it began.
  void check(int box, bool checked) { state.selection.checked[static_cast<std::size_t>(box)] = checked; }

  // A stream as a Read EVO run leaves it: in the slot of its box, checked or not.
  void place(int box, int id, bool checked) {
    const int slot = boxSlot(box);
    switch (boxGroup(box)) {
      case BoxGroup::Video: state.videoIds[slot] = id; break;
      case BoxGroup::Audio: state.audioIds[slot] = id; break;
      case BoxGroup::Subpicture: state.subpictureIds[slot] = id; break;
    }
    check(box, checked);
  }

  // Runs one pack through; returns the id it leaves behind, or -1 when dropped.
  int rebuilt(std::uint8_t streamId, int substream) {
    Bytes pack = pesPack(streamId, substream, 0);
    return rebuildPack(state, renumbering, pack.data(), pack.size()) ? pack[idOffset(streamId)] : -1;
  }
};

bool hasBox(int substream) {
  const struct {
    int first, last;
  } boxed[] = {{0x20, 0x2F}, {0x60, 0x6F}, {0x80, 0x8F}, {0xA0, 0xA7}, {0xB0, 0xB7}, {0xC0, 0xCF}};
  for (const auto& range : boxed)
    if (substream >= range.first && substream <= range.last) return true;
  return false;
}

TEST_F(RebuildPack, EverySubstreamWithABoxFollowsItAndTheOthersAreCopied) {
  for (int id = 0; id < 256; ++id) {
    // Put the id in slot 3 of both groups, box unchecked, as the scanner
    // would for any id it keeps in a slot.
    state.resetStreamTables();
    place(audioBox(3), id, false);
    place(subpictureBox(3), id, false);
    renumbering = Renumbering();
    const Bytes source = pesPack(0xBD, id, 7);
    Bytes pack = source;
    const bool kept = rebuildPack(state, renumbering, pack.data(), pack.size());
    EXPECT_EQ(kept, !hasBox(id)) << std::hex << id;
    if (kept) {
      EXPECT_EQ(pack, source) << std::hex << id;
    }
  }
}

TEST_F(RebuildPack, PacketsOfOtherStreamsAreCopiedWhateverTheBoxesSay) {
  place(subpictureBox(0), 0x20, false);
  place(audioBox(0), 0xC0, false);
  const struct {
    std::uint8_t streamId;
    int substream;
  } cases[] = {{0xBF, kNoSubstream}, {0xBE, kNoSubstream}, {0xBC, kNoSubstream}, {0xE4, kNoSubstream},
               {0xEF, kNoSubstream}, {0xFD, 0x57},         {0xFD, 0x20},         {0xFD, 0xC0}};
  for (const auto& c : cases) {
    const Bytes source = pesPack(c.streamId, c.substream, 3);
    Bytes pack = source;
    EXPECT_TRUE(rebuildPack(state, renumbering, pack.data(), pack.size())) << std::hex << int{c.streamId};
    EXPECT_EQ(pack, source) << std::hex << int{c.streamId};
  }
  EXPECT_EQ(renumbering.newStreamId, Renumbering().newStreamId);
}

TEST_F(RebuildPack, AKeptStreamTakesTheFirstNumberOfItsKind) {
  const struct {
    std::uint8_t streamId;
    int substream;
    int renumbered;
  } cases[] = {
      {0xBD, 0x85, 0x80}, {0xBD, 0x8B, 0x88},         {0xBD, 0xA5, 0xA0},         {0xBD, 0xB6, 0xB0},
      {0xBD, 0xC7, 0xC0}, {0xBD, 0xC9, 0xC0},         {0xBD, 0x2E, 0x20},         {0xBD, 0x6E, 0x60},
      {0xFD, 0x56, 0x55}, {0xE3, kNoSubstream, 0xE2}, {0xD3, kNoSubstream, 0xD0},  // MPEG audio
  };
  for (const auto& c : cases) {
    renumbering = Renumbering();
    EXPECT_EQ(rebuilt(c.streamId, c.substream), c.renumbered) << std::hex << c.substream;
  }
}

TEST_F(RebuildPack, KeptStreamsAreNumberedPerGroupInOrderOfFirstOccurrence) {
  // DD+ 0xC0, 0xC1 (unchecked), 0xC2 and DTS-HD 0x88 share the audio count.
  place(audioBox(1), 0xC1, false);
  EXPECT_EQ(rebuilt(0xBD, 0xC0), 0xC0);
  EXPECT_EQ(rebuilt(0xBD, 0xC1), -1);
  EXPECT_EQ(rebuilt(0xBD, 0xC2), 0xC1);
  EXPECT_EQ(rebuilt(0xBD, 0x88), 0x8A);
  EXPECT_EQ(rebuilt(0xBD, 0xC2), 0xC1);
  EXPECT_EQ(rebuilt(0xBD, 0xC1), -1);

  // MPEG-2 0xE0 dropped, 0xE1 kept; then VC-1 0x56 as the second kept video.
  place(videoBox(0), 0xE0, false);
  place(videoBox(1), 0xE1, true);
  EXPECT_EQ(rebuilt(0xE0, kNoSubstream), -1);
  EXPECT_EQ(rebuilt(0xE1, kNoSubstream), 0xE0);
  EXPECT_EQ(rebuilt(0xFD, 0x56), 0x56);

  // A box checked in the middle of the pass: the stream gets the next number then.
  place(subpictureBox(0), 0x20, false);
  EXPECT_EQ(rebuilt(0xBD, 0x20), -1);
  EXPECT_EQ(rebuilt(0xBD, 0x61), 0x60);
  check(subpictureBox(0), true);
  EXPECT_EQ(rebuilt(0xBD, 0x20), 0x21);
}

TEST_F(RebuildPack, ANumberThatWouldChangeTheKindKeepsTheOriginalId) {
  for (int id = 0xC0; id <= 0xC7; ++id) EXPECT_EQ(rebuilt(0xBD, id), id);
  EXPECT_EQ(rebuilt(0xBD, 0xA5), 0xA5);  // 0xA0 | 8 would not be LPCM
  EXPECT_EQ(rebuilt(0xBD, 0xC9), 0xC8);  // DD+ has sixteen numbers
  EXPECT_EQ(renumbering.audioRenumberCount, 9);

  EXPECT_EQ(rebuilt(0xE1, kNoSubstream), 0xE0);
  EXPECT_EQ(rebuilt(0xE3, kNoSubstream), 0xE3);
  EXPECT_EQ(rebuilt(0xFD, 0x56), 0x56);  // 0x55 + 2 is no VC-1 extension
}

TEST_F(RebuildPack, KeptStreamsNeverShareAnId) {
  // Each case: the first packets of kept streams in order, and the id each
  // one is left with. Where the count has run past a kind's numbers, a
  // stream keeps its id unless another kept stream was given it already.
  const struct {
    std::vector<std::pair<std::uint8_t, int>> streams;
    std::vector<int> renumbered;
  } cases[] = {
      {{{0xBD, 0x89},
        {0xBD, 0xC2},
        {0xBD, 0xC3},
        {0xBD, 0xC4},
        {0xBD, 0xC5},
        {0xBD, 0xC6},
        {0xBD, 0xC7},
        {0xBD, 0xC8},
        {0xBD, 0x88},
        {0xBD, 0x8A}},
       {0x88, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0x89, 0x8A}},
      {{{0xE3, kNoSubstream}, {0xE1, kNoSubstream}, {0xE2, kNoSubstream}, {0xE0, kNoSubstream}},
       {0xE2, 0xE1, 0xE3, 0xE0}},
      {{{0xFD, 0x56}, {0xE0, kNoSubstream}, {0xFD, 0x55}}, {0x55, 0xE1, 0x56}},
  };
  for (const auto& c : cases) {
    renumbering = Renumbering();
    std::vector<int> renumbered;
    for (const auto& [streamId, substream] : c.streams) renumbered.push_back(rebuilt(streamId, substream));
    EXPECT_EQ(renumbered, c.renumbered) << "case " << (&c - cases);
  }
}

// One pack that opens with a system header (as DVD muxers write them in
// front of any kind of packet), followed by one packet as pesPack makes it.
Bytes behindSystemHeader(std::uint8_t streamId, int substream) {
  fixtures::PsBuilder b;
  b.beginPack(0);
  b.systemHeader(6, 1);
  const std::uint8_t payload[64] = {};
  if (streamId == 0xBD)
    b.privatePes(static_cast<std::uint8_t>(substream), {.pts = 90000}, payload);
  else if (streamId == 0xFD)
    b.pes(0xFD, {.pts = 90000, .streamIdExtension = static_cast<std::uint8_t>(substream)}, payload);
  else
    b.pes(streamId, {.pts = 90000}, payload);
  b.endPack();
  return b.bytes();
}

// The bytes that a system header opening `pack` puts in front of its packet.
std::size_t systemHeaderSize(const Bytes& pack) { return 6 + (pack[18] << 8 | pack[19]); }

TEST_F(RebuildPack, APacketBehindASystemHeaderIsTestedAndRenumbered) {
  place(audioBox(1), 0x81, false);
  place(audioBox(2), 0x82, true);
  place(videoBox(0), 0xE0, false);
  place(videoBox(1), 0xE1, true);
  const struct {
    std::uint8_t streamId;
    int substream;
    int renumbered;  // -1: dropped
  } cases[] = {
      {0xBD, 0x81, -1}, {0xBD, 0x82, 0x80}, {0xE0, kNoSubstream, -1}, {0xE1, kNoSubstream, 0xE0}, {0xFD, 0x56, 0x55},
  };
  for (const auto& c : cases) {
    renumbering = Renumbering();
    Bytes pack = behindSystemHeader(c.streamId, c.substream);
    const std::size_t idAt = idOffset(c.streamId) + systemHeaderSize(pack);
    ASSERT_EQ(pack[idAt], c.substream == kNoSubstream ? c.streamId : c.substream);
    const bool kept = rebuildPack(state, renumbering, pack.data(), pack.size());
    EXPECT_EQ(kept ? pack[idAt] : -1, c.renumbered) << std::hex << int{c.streamId} << " " << c.substream;
  }
  // Cut short: the length of the system header, then the stream id of the
  // packet behind it, beyond the end (exact-size copies for the sanitizers).
  const Bytes source = behindSystemHeader(0xE0, kNoSubstream);
  const std::size_t idAt = idOffset(0xE0) + systemHeaderSize(source);
  for (const std::size_t n : {std::size_t{19}, idAt, idAt + 1}) {
    Bytes block(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(rebuildPack(state, renumbering, block.data(), block.size()), n <= idAt) << n;  // 0xE0 is unchecked
  }
}

TEST_F(RebuildPack, SystemHeadersCarryTheBoundsOfTheCheckedBoxes) {
  const struct {
    int audioChecked;
    int videoChecked;
    std::uint8_t byte23, byte24;
  } cases[] = {{16, 2, 0x41, 0xE2}, {0, 0, 0x01, 0xE0}, {5, 1, 0x15, 0xE1}};
  for (const auto& c : cases) {
    for (int slot = 0; slot < kAudioBoxCount; ++slot) check(audioBox(slot), slot < c.audioChecked);
    for (int slot = 0; slot < kVideoBoxCount; ++slot)
      check(videoBox(slot), slot < c.videoChecked || slot >= 2);  // boxes 2-7 never count
    for (int slot = 0; slot < kSubpictureBoxCount; ++slot) check(subpictureBox(slot), true);
    const Bytes source = systemHeaderPack();
    Bytes pack = source;
    ASSERT_TRUE(rebuildPack(state, renumbering, pack.data(), pack.size()));
    Bytes expected = source;
    expected[23] = c.byte23;
    expected[24] = c.byte24;
    EXPECT_EQ(pack, expected) << c.audioChecked << " " << c.videoChecked;
  }
}

TEST_F(RebuildPack, ShortAndForeignBlocksNeverReadPastTheirEnd) {
  place(audioBox(1), 0xC1, false);
  place(videoBox(1), 0xE1, false);
  place(videoBox(0), 0x55, false);
  Bytes noStartCode = pesPack(0xE0, kNoSubstream, 0);
  noStartCode[3] = 0xBB;
  const struct {
    const char* what;
    Bytes bytes;
    std::size_t n;
    bool written;
  } cases[] = {
      {"no pack start code", noStartCode, kPack, false},
      {"three bytes", pesPack(0xE0, kNoSubstream, 0), 3, false},
      {"a pack header cut short", pesPack(0xE0, kNoSubstream, 0), 10, true},
      {"stream id beyond the end", pesPack(0xE1, kNoSubstream, 0), 17, true},
      {"stream id just inside", pesPack(0xE1, kNoSubstream, 0), 18, false},  // 0xE1 is unchecked
      {"sub-stream id beyond the end", pesPack(0xBD, 0xC1, 0), 28, true},
      {"extension beyond the end", pesPack(0xFD, 0x55, 0), 30, true},
      {"header length beyond the end", pesPack(0xBD, 0xC1, 0), 22, true},
      {"system header bounds cut off", systemHeaderPack(), 24, true},
  };
  for (const auto& c : cases) {
    // An exact-size copy, so that a read past n is caught by the sanitizers.
    Bytes block(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(c.n));
    const Bytes before = block;
    EXPECT_EQ(rebuildPack(state, renumbering, block.data(), block.size()), c.written) << c.what;
    if (c.written) {
      EXPECT_EQ(block, before) << c.what;
    }
  }
  EXPECT_EQ(renumbering.newStreamId[0xC1], kNoNewId);
  EXPECT_EQ(renumbering.newStreamId[0x55], kNoNewId);
}

}  // namespace
}  // namespace kx::test
