/*
 * Checks the table of stream kinds from two sides. An id is looked up in its id space to give a
 * kind, its words and its slot, and then looked up again by the kind's group. The second test
 * covers the fixed slot and output counts and the conversions between outputs, groups, slots and
 * boxes, which must undo one another.
 */
#include "model/stream_kinds.h"

#include <gtest/gtest.h>

#include <string>

#include "model/boxes.h"
#include "model/program_state.h"

namespace kx {
namespace {

// Each kind's first and last ids and the ids just outside, in the space that
// names them and in the one that does not.
TEST(StreamKinds, AnIdNamesTheKindOfItsSpaceAndItsSlot) {
  // The space matters as much as the id: 0x55 is VC-1 as a stream id extension but nothing as a
  // stream id, and 0xC0 is DD+ only as a substream. The slot counts from the kind's own first id,
  // so 0xE2 is H.264 slot 0 although it follows two MPEG-2 ids, and 0x8F is DTS HD slot 0x8F -
  // 0x88 = 7.
  const struct {
    IdSpace space;
    std::uint8_t id;
    const char* found;  // nullptr: no kind
    const char* caption;
    int slot;
  } cases[] = {
      {IdSpace::StreamId, 0xE0, "MPEG-2 video stream ", "MPEG-2.stream", 0},
      {IdSpace::StreamId, 0xE1, "MPEG-2 video stream ", "MPEG-2.stream", 1},
      {IdSpace::StreamId, 0xE2, "H.264 video stream ", "H.264.stream", 0},
      {IdSpace::StreamId, 0xE3, "H.264 video stream ", "H.264.stream", 1},
      {IdSpace::StreamId, 0xE4, nullptr, nullptr, 0},
      {IdSpace::StreamId, 0xC0, nullptr, nullptr, 0},  // MPEG audio
      {IdSpace::StreamId, 0x55, nullptr, nullptr, 0},
      {IdSpace::StreamIdExtension, 0x54, nullptr, nullptr, 0},
      {IdSpace::StreamIdExtension, 0x55, "VC-1 video stream ", "VC-1.stream", 0},
      {IdSpace::StreamIdExtension, 0x56, "VC-1 video stream ", "VC-1.stream", 1},
      {IdSpace::StreamIdExtension, 0x57, nullptr, nullptr, 0},
      {IdSpace::Substream, 0x1F, nullptr, nullptr, 0},
      {IdSpace::Substream, 0x20, "Subpicture stream ", "Subpicture", 0},
      {IdSpace::Substream, 0x3F, "Subpicture stream ", "Subpicture", 31},
      {IdSpace::Substream, 0x40, nullptr, nullptr, 0},
      {IdSpace::Substream, 0x60, "Extended subpicture stream ", "Ext.Subpicture", 0},
      {IdSpace::Substream, 0x7F, "Extended subpicture stream ", "Ext.Subpicture", 31},
      {IdSpace::Substream, 0x80, "DD audio stream ", "DD.stream", 0},
      {IdSpace::Substream, 0x87, "DD audio stream ", "DD.stream", 7},
      {IdSpace::Substream, 0x88, "DTS HD audio stream ", "DTSHD.stream", 0},
      {IdSpace::Substream, 0x8F, "DTS HD audio stream ", "DTSHD.stream", 7},
      {IdSpace::Substream, 0x90, nullptr, nullptr, 0},
      {IdSpace::Substream, 0xA7, "LPCM audio stream ", "LPCM.stream", 7},
      {IdSpace::Substream, 0xA8, nullptr, nullptr, 0},
      {IdSpace::Substream, 0xB0, "MLP audio stream ", "MLP.stream", 0},
      {IdSpace::Substream, 0xB8, nullptr, nullptr, 0},
      {IdSpace::Substream, 0xC0, "DD+ audio stream ", "DD+.stream", 0},
      {IdSpace::Substream, 0xCF, "DD+ audio stream ", "DD+.stream", 15},
      {IdSpace::Substream, 0xD0, nullptr, nullptr, 0},
      {IdSpace::Substream, 0xE0, nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    const StreamKind* kind = findKind(c.space, c.id);
    const std::string where = "id " + std::to_string(c.id) + " in space " + std::to_string(static_cast<int>(c.space));
    // Rows without a kind end here, since the checks below read through the pointer.
    if (!c.found) {
      EXPECT_EQ(kind, nullptr) << where;
      continue;
    }
    ASSERT_NE(kind, nullptr) << where;
    EXPECT_STREQ(kind->foundWord, c.found) << where;
    EXPECT_STREQ(kind->captionWord, c.caption) << where;
    EXPECT_EQ(kind->slot(c.id), c.slot) << where;
    // A slot table keeps the id without its space; the group finds the kind again.
    EXPECT_EQ(findKind(kind->group, c.id), kind) << where;
  }
}

TEST(StreamKinds, GroupsHaveTheirSlotsAndOutputs) {
  EXPECT_EQ(kVideoSlotCount, 2);
  EXPECT_EQ(kAudioSlotCount, 16);
  EXPECT_EQ(kSubpictureSlotCount, 32);
  EXPECT_EQ(kOutputCount, 34);
  // Looking a kind up by its audio type must give an entry that carries the same type.
  for (const AudioType type : {AudioType::Ac3, AudioType::Eac3, AudioType::Dts, AudioType::Lpcm, AudioType::Mlp})
    EXPECT_EQ(audioKind(type).audioType, type);
  // Both ids belong to a kind of another group, 0x20 to subpictures and 0x80 to DD audio, so a
  // lookup by group must not reach beyond that group.
  EXPECT_EQ(findKind(StreamGroup::Audio, 0x20), nullptr);
  EXPECT_EQ(findKind(StreamGroup::Video, 0x80), nullptr);
  // There are 34 outputs but 2 + 16 + 32 = 50 slots, so the limit for an output's slot is
  // outputCount of its group, not the slot count. Each output is split into group and slot, then
  // rebuilt from firstOutput plus slot, and the box made from the same pair must give both back.
  for (int output = 0; output < kOutputCount; ++output) {
    const StreamGroup group = outputGroup(output);
    EXPECT_LT(outputSlot(output), outputCount(group)) << output;
    EXPECT_EQ(firstOutput(group) + outputSlot(output), output) << output;
    EXPECT_EQ(boxGroup(groupBox(group, outputSlot(output))), group) << output;
    EXPECT_EQ(boxSlot(groupBox(group, outputSlot(output))), outputSlot(output)) << output;
  }
}

}  // namespace
}  // namespace kx
