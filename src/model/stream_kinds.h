#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace kx {

enum class VideoType : std::uint8_t { Mpeg2 = 0, H264 = 1, Vc1 = 2 };
enum class AudioType : std::uint8_t { Ac3 = 0, Eac3 = 1, Dts = 2, Lpcm = 3, Mlp = 4 };

// The rows of stream boxes; each has its own slot table in a pass.
enum class StreamGroup : std::uint8_t { Video, Audio, Subpicture };

// Which number of a packet names a kind's stream: the PES stream id, the
// stream_id_extension of stream 0xFD, or the sub-stream id that opens the
// payload of private stream 1.
enum class IdSpace : std::uint8_t { StreamId, StreamIdExtension, Substream };

// One kind of stream that a pass finds. Its ids firstId..lastId are its
// slots in that order, and Rebuild numbers the kept streams of a group within
// the ids of each one's kind.
struct StreamKind {
  StreamGroup group;
  IdSpace space;
  std::uint8_t firstId, lastId;
  const char* foundWord;          // opens the scan's "... N found!" line
  const char* captionWord;        // a found stream's box caption, before ".N"
  const char* matroskaExtension;  // tells mkvmerge the format; nullptr: demuxed beside the Matroska file
  VideoType videoType = VideoType::Mpeg2;
  AudioType audioType = AudioType::Ac3;
  std::uint8_t audioHeaderBytes = 0;  // header bytes behind the four that every audio sub-stream has
  bool extended = false;              // an extended sub-picture: the scan neither logs nor takes its PTS

  constexpr bool holds(std::int32_t id) const { return id >= firstId && id <= lastId; }
  constexpr int slot(std::int32_t id) const { return id - firstId; }
  constexpr int idCount() const { return lastId - firstId + 1; }
};

namespace stream_kind_rows {
constexpr StreamKind video(IdSpace space, std::uint8_t first, std::uint8_t last, VideoType type, const char* found,
                           const char* caption, const char* extension) {
  return {StreamGroup::Video, space, first, last, found, caption, extension, type};
}
constexpr StreamKind audio(std::uint8_t first, std::uint8_t last, AudioType type, const char* found,
                           const char* caption, const char* extension, std::uint8_t headerBytes = 0) {
  return {StreamGroup::Audio, IdSpace::Substream, first, last, found, caption, extension, {}, type, headerBytes};
}
constexpr StreamKind subpicture(std::uint8_t first, std::uint8_t last, const char* found, const char* caption,
                                bool extended) {
  return {StreamGroup::Subpicture, IdSpace::Substream, first, last, found, caption, nullptr, {}, {}, 0, extended};
}
}  // namespace stream_kind_rows

// Sub-pictures have 32 slots; only the first 16 of each kind (0x20-0x2F,
// 0x60-0x6F) have a box.
inline constexpr StreamKind kStreamKinds[] = {
    stream_kind_rows::video(IdSpace::StreamId, 0xE0, 0xE1, VideoType::Mpeg2, "MPEG-2 video stream ", "MPEG-2.stream",
                            ".m2v"),
    stream_kind_rows::video(IdSpace::StreamId, 0xE2, 0xE3, VideoType::H264, "H.264 video stream ", "H.264.stream",
                            ".h264"),
    stream_kind_rows::video(IdSpace::StreamIdExtension, 0x55, 0x56, VideoType::Vc1, "VC-1 video stream ", "VC-1.stream",
                            ".vc1"),
    stream_kind_rows::audio(0x80, 0x87, AudioType::Ac3, "DD audio stream ", "DD.stream", ".ac3"),
    stream_kind_rows::audio(0x88, 0x8F, AudioType::Dts, "DTS HD audio stream ", "DTSHD.stream", ".dts"),
    stream_kind_rows::audio(0xA0, 0xA7, AudioType::Lpcm, "LPCM audio stream ", "LPCM.stream", nullptr, 3),
    stream_kind_rows::audio(0xB0, 0xB7, AudioType::Mlp, "MLP audio stream ", "MLP.stream", ".thd", 1),
    stream_kind_rows::audio(0xC0, 0xCF, AudioType::Eac3, "DD+ audio stream ", "DD+.stream", ".eac3"),
    stream_kind_rows::subpicture(0x20, 0x3F, "Subpicture stream ", "Subpicture", false),
    stream_kind_rows::subpicture(0x60, 0x7F, "Extended subpicture stream ", "Ext.Subpicture", true),
};

namespace stream_kind_index {
// Per id space, each id's kind or nullptr: the scanner looks a packet's id
// up with one load. Two kinds with one id, in one space or by value in one
// group, do not compile: a slot table of a group holds ids of its kinds'
// spaces side by side.
inline constexpr auto kById = [] {
  std::array<std::array<const StreamKind*, 256>, 3> index{};
  for (const StreamKind& kind : kStreamKinds) {
    for (int id = kind.firstId; id <= kind.lastId; ++id) {
      auto& entry = index[static_cast<std::size_t>(kind.space)][static_cast<std::size_t>(id)];
      if (entry) throw "two stream kinds share an id";
      entry = &kind;
    }
    for (const StreamKind& other : kStreamKinds)
      if (&other != &kind && other.group == kind.group && other.holds(kind.firstId))
        throw "two stream kinds of one group share an id";
  }
  return index;
}();

inline constexpr auto kByAudioType = [] {
  std::array<std::uint8_t, static_cast<std::size_t>(AudioType::Mlp) + 1> index{};
  for (std::size_t row = 0; row < std::size(kStreamKinds); ++row)
    if (kStreamKinds[row].group == StreamGroup::Audio)
      index[static_cast<std::size_t>(kStreamKinds[row].audioType)] = static_cast<std::uint8_t>(row);
  return index;
}();
}  // namespace stream_kind_index

// The kind that `id` names in `space`, or nullptr.
constexpr const StreamKind* findKind(IdSpace space, std::uint8_t id) {
  return stream_kind_index::kById[static_cast<std::size_t>(space)][id];
}

// Whether every kind that `space` names is of `group`.
constexpr bool onlyGroupIn(IdSpace space, StreamGroup group) {
  for (const StreamKind& kind : kStreamKinds)
    if (kind.space == space && kind.group != group) return false;
  return true;
}

// The kind of `group` that holds `id` (as a slot table keeps it), or nullptr.
constexpr const StreamKind* findKind(StreamGroup group, std::int32_t id) {
  for (const StreamKind& kind : kStreamKinds)
    if (kind.group == group && kind.holds(id)) return &kind;
  return nullptr;
}

constexpr const StreamKind& audioKind(AudioType type) {
  return kStreamKinds[stream_kind_index::kByAudioType[static_cast<std::size_t>(type)]];
}

// A group's slots: as many as its kind with the most ids has.
constexpr int slotCount(StreamGroup group) {
  int count = 0;  // not "slots": Qt takes that word
  for (const StreamKind& kind : kStreamKinds)
    if (kind.group == group) count = std::max(count, kind.idCount());
  return count;
}
inline constexpr int kVideoSlotCount = slotCount(StreamGroup::Video);
inline constexpr int kAudioSlotCount = slotCount(StreamGroup::Audio);
inline constexpr int kSubpictureSlotCount = slotCount(StreamGroup::Subpicture);

}  // namespace kx
