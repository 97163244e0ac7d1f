/*
 * Builds the file front to back, then goes back to fill in what is known only at the end. The
 * constructor describes the tracks, reserves the frame memory and writes the head, leaving room
 * for the seek head. write() turns times into millisecond ticks, closes the open cluster when the
 * next frame does not belong in it, copies the frame and hands libmatroska a block pointing at the
 * copy. Closing a cluster renders it and turns its remembered key frames into cues. finish() must
 * come last: chapters, cues, seek head and the final duration and size reach the file only there.
 */
#include "matroska/matroska_writer.h"

#include <ebml/EbmlHead.h>
#include <ebml/EbmlSubHead.h>
#include <ebml/EbmlVoid.h>
#include <matroska/KaxBlock.h>
#include <matroska/KaxBlockData.h>
#include <matroska/KaxChapters.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxCuesData.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxInfoData.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTrackAudio.h>
#include <matroska/KaxTrackEntryData.h>
#include <matroska/KaxTrackVideo.h>
#include <matroska/KaxTracks.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "base/error.h"
#include "base/files.h"
#include "matroska/ebml_output.h"

namespace kx {

namespace {

using namespace libebml;
using namespace libmatroska;

// The file's clock counts milliseconds, as mkvmerge's files do: a frame's
// time is off by at most half a millisecond, which every player takes, and
// a block's 16-bit time within its cluster reaches 32 s either way.
constexpr std::int64_t kFileTicksPerSecond = 1000;
constexpr std::uint64_t kNsPerTick = 1'000'000'000 / kFileTicksPerSecond;

// The one way a time becomes the file's ticks.
std::int64_t fileTicks(MediaTime time) {
  return roundedQuotient(time.units(), MediaTime::kUnitsPerSecond / kFileTicksPerSecond);
}
// libmatroska takes block times in nanoseconds and divides them by the
// scale itself: the ticks, scaled back, divide exactly.
std::uint64_t libraryNs(std::int64_t ticks) { return static_cast<std::uint64_t>(ticks) * kNsPerTick; }

// A cluster holds this much frame data at most (or one larger frame alone).
constexpr std::size_t kClusterBytes = 5 * 1024 * 1024;
// Room kept after the segment's head for the seek head written at the end:
// four entries (info, tracks, chapters, cues) take about 90 bytes.
constexpr std::uint64_t kSeekHeadRoom = 160;
// The segment's size field, written over at the end: 8 bytes take any size.
constexpr int kSegmentSizeLength = 8;
constexpr std::uint64_t kMatroskaVersion = 4;      // the IETF language and the accessibility flags
constexpr std::uint64_t kMatroskaReadVersion = 2;  // SimpleBlock

// GetChild returns the parent's first child of this type and creates it when there is none, so
// asking twice yields the same element, not a second one.
template <typename Element>
Element& child(EbmlMaster& parent) {
  return GetChild<Element>(parent);
}

std::uint64_t trackType(TrackKind kind) {
  // Indexed by TrackKind's value, so the entries must stay in the order of the enum.
  constexpr std::uint64_t kTypes[] = {MATROSKA_TRACK_TYPE_VIDEO, MATROSKA_TRACK_TYPE_AUDIO,
                                      MATROSKA_TRACK_TYPE_SUBTITLE};
  return kTypes[static_cast<std::size_t>(kind)];
}

// Numbers start at 1 and double as the track's UID, so they must differ between the tracks of a
// file.
void describeTrack(KaxTrackEntry& entry, const MatroskaTrack& track, std::uint64_t number) {
  // The entry carries the scale because SetBlockDuration() later divides by the scale of the
  // block's track.
  entry.SetGlobalTimecodeScale(kNsPerTick);
  child<KaxTrackNumber>(entry).SetValue(number);
  child<KaxTrackUID>(entry).SetValue(number);
  child<KaxTrackType>(entry).SetValue(trackType(track.kind));
  child<KaxCodecID>(entry).SetValue(track.codecId);
  if (!track.codecPrivate.empty()) {
    child<KaxCodecPrivate>(entry).CopyBuffer(track.codecPrivate.data(),
                                             static_cast<std::uint32_t>(track.codecPrivate.size()));
  }
  entry.EnableLacing(false);
  child<KaxTrackLanguage>(entry).SetValue(track.language);
  if (!track.languageIetf.empty()) child<KaxLanguageIETF>(entry).SetValue(track.languageIetf);
  if (!track.name.empty()) child<KaxTrackName>(entry).SetValueUTF8(track.name);
  const TrackFlags& flags = track.flags;
  child<KaxTrackFlagDefault>(entry).SetValue(flags.isDefault);
  child<KaxTrackFlagForced>(entry).SetValue(flags.forced);
  if (flags.hearingImpaired) child<KaxFlagHearingImpaired>(entry).SetValue(1);
  if (flags.visuallyImpaired) child<KaxFlagVisualImpaired>(entry).SetValue(1);
  if (flags.commentary) child<KaxFlagCommentary>(entry).SetValue(1);
  if (track.defaultDuration) {
    // Written in full nanoseconds; only the copy kept in State::Track is rounded to ticks for
    // comparing durations.
    child<KaxTrackDefaultDuration>(entry).SetValue(static_cast<std::uint64_t>(track.defaultDuration->ns()));
  }
  if (track.kind == TrackKind::Video) {
    auto& video = child<KaxTrackVideo>(entry);
    const VideoFormat& format = track.video;
    child<KaxVideoPixelWidth>(video).SetValue(format.pixelWidth);
    child<KaxVideoPixelHeight>(video).SetValue(format.pixelHeight);
    // Width and height fall back separately: 1440 pixels with a display width of 0 are written as
    // a display width of 1440.
    child<KaxVideoDisplayWidth>(video).SetValue(format.displayWidth ? format.displayWidth : format.pixelWidth);
    child<KaxVideoDisplayHeight>(video).SetValue(format.displayHeight ? format.displayHeight : format.pixelHeight);
  } else if (track.kind == TrackKind::Audio) {
    auto& audio = child<KaxTrackAudio>(entry);
    child<KaxAudioSamplingFreq>(audio).SetValue(track.audio.samplingFrequency);
    child<KaxAudioChannels>(audio).SetValue(track.audio.channels);
    if (track.audio.bitDepth != 0) child<KaxAudioBitDepth>(audio).SetValue(track.audio.bitDepth);
  }
}

}  // namespace

// Everything that must outlive a single call: libmatroska's elements stay here after rendering
// because finish() needs their positions and writes over some of them.
struct MatroskaWriter::State {
  struct Track {
    // Points into State::tracks, which owns the entry.
    KaxTrackEntry* entry;
    bool video;
    std::optional<std::int64_t> defaultTicks;
    std::int64_t lastTicks = 0;
  };
  // A key frame the cues will point at, once its cluster has its place.
  struct CueBlock {
    const KaxInternalBlock* block;
    const EbmlElement* element;  // the block, or its group
  };

  OutputFile file;
  EbmlOutput out{file};
  KaxSegment segment;
  EbmlVoid seekHeadRoom;
  KaxInfo info;
  KaxTracks tracks;
  KaxCues cues;
  std::unique_ptr<KaxChapters> chapters;
  std::vector<Track> trackList;
  bool hasVideo = false;

  std::unique_ptr<KaxCluster> cluster;
  std::int64_t clusterTicks = 0;
  // The bytes of the open cluster's frames, which the library's blocks
  // point into until the cluster is written: one buffer, reused.
  std::vector<std::uint8_t> frameBytes;
  std::vector<CueBlock> cueBlocks;
  // The latest end of a frame so far, in ticks; finish() writes it as the duration.
  std::int64_t endTicks = 0;

  void writeHead(const std::string& title);
  bool needsNewCluster(const Track& track, std::int64_t ticks, std::size_t size, bool key) const;
  void openCluster(std::int64_t ticks);
  void closeCluster();
  KaxInternalBlock& addBlock(Track& track, std::int64_t ticks, std::optional<std::int64_t> durationTicks, bool key,
                             std::span<std::uint8_t> stored, const EbmlElement*& element);
};

void MatroskaWriter::State::writeHead(const std::string& title) {
  EbmlHead head;
  child<EDocType>(head).SetValue("matroska");
  child<EDocTypeVersion>(head).SetValue(kMatroskaVersion);
  child<EDocTypeReadVersion>(head).SetValue(kMatroskaReadVersion);
  head.Render(out, true);  // with its defaults: readers look for the DocType

  segment.WriteHead(out, kSegmentSizeLength);
  // Reserved before anything else in the segment, so the seek head that replaces it stands at the
  // front, where readers come first.
  seekHeadRoom.SetSize(kSeekHeadRoom);
  seekHeadRoom.Render(out);

  child<KaxTimecodeScale>(info).SetValue(kNsPerTick);
  auto& duration = child<KaxDuration>(info);
  // The width is fixed before rendering, because finish() writes the final value over exactly
  // these bytes.
  duration.SetPrecision(EbmlFloat::FLOAT_64);
  duration.SetValue(0);  // written over by finish()
  const std::string app = "Kestrix " KESTRIX_VERSION;
  child<KaxMuxingApp>(info).SetValueUTF8(app);
  child<KaxWritingApp>(info).SetValueUTF8(app);
  if (!title.empty()) child<KaxTitle>(info).SetValueUTF8(title);
  info.Render(out, true);  // the timestamp scale too, though it is the default
  tracks.Render(out);
}

bool MatroskaWriter::State::needsNewCluster(const Track& track, std::int64_t ticks, std::size_t size, bool key) const {
  if (!cluster) return true;
  // May be negative, as a frame can be earlier than the one that opened the cluster: 9960 in a
  // cluster opened at 10000 gives -40 and fits the signed 16-bit block time.
  const std::int64_t since = ticks - clusterTicks;
  if (since < std::numeric_limits<std::int16_t>::min() || since > std::numeric_limits<std::int16_t>::max()) {
    return true;
  }
  // Measured against the real capacity: growing past it would move the buffer while the open
  // cluster's blocks still point into it.
  if (frameBytes.size() + size > frameBytes.capacity()) return true;
  const bool holdsASecond = since >= kFileTicksPerSecond;
  // With video, only a video key frame ends a cluster by time. In a cluster opened at 10000, a key
  // frame at 10960 still goes in and one at 11000 opens the next, while an audio frame at 11000
  // stays. Without video, the first frame at 11000 or later opens the next.
  return hasVideo ? track.video && key && holdsASecond : holdsASecond;
}

void MatroskaWriter::State::openCluster(std::int64_t ticks) {
  cluster = std::make_unique<KaxCluster>();
  cluster->SetParent(segment);
  cluster->InitTimecode(static_cast<std::uint64_t>(ticks), kNsPerTick);
  clusterTicks = ticks;
}

// Does nothing when no cluster is open, as before the first frame. Rendering comes first because
// the blocks get their file positions only then, and the cues are made from those positions.
void MatroskaWriter::State::closeCluster() {
  if (!cluster) return;
  cluster->Render(out, cues);
  // Relative cue positions count from the first byte behind the cluster's ID and size. With the
  // cluster at 1000 and a head of 12 bytes, a block at 1500 gets 1500 - 1012 = 488.
  const std::uint64_t dataStart = cluster->GetElementPosition() + cluster->HeadSize();
  for (const CueBlock& cue : cueBlocks) {
    auto& point = AddNewChild<KaxCuePoint>(cues);
    point.PositionSet(*cue.block, nullptr, kNsPerTick);
    child<KaxCueRelativePosition>(child<KaxCueTrackPositions>(point))
        .SetValue(cue.element->GetElementPosition() - dataStart);
  }
  // The cue entries point into the cluster and the cluster's blocks point into frameBytes, so they
  // are dropped in that order. clear() keeps the capacity for the next cluster.
  cueBlocks.clear();
  cluster.reset();
  frameBytes.clear();
}

// Adds a frame to the open cluster as a SimpleBlock where that can say everything, otherwise as a
// block group. The block is returned for the cue's time, while `element` receives what stands
// directly in the cluster, whose position the cue needs.
KaxInternalBlock& MatroskaWriter::State::addBlock(Track& track, std::int64_t ticks,
                                                  std::optional<std::int64_t> durationTicks, bool key,
                                                  std::span<std::uint8_t> stored, const EbmlElement*& element) {
  // The library deletes the buffer with its block; the bytes stay ours.
  auto* buffer = new DataBuffer(stored.data(), static_cast<std::uint32_t>(stored.size()));
  // A track without a default duration never equals a given one, so such a frame goes into a
  // group.
  if (!durationTicks || durationTicks == track.defaultTicks) {
    auto& block = AddNewChild<KaxSimpleBlock>(*cluster);
    block.SetParent(*cluster);
    block.SetKeyframe(key);
    block.AddFrame(*track.entry, libraryNs(ticks), *buffer, LACING_NONE);
    element = &block;
    return block;
  }
  // A duration of its own needs a block group, where only a reference
  // to another frame says that a frame is no key frame.
  auto& group = cluster->GetNewBlock();
  // AddFrame comes before SetBlockDuration, which needs the track that AddFrame ties to the group.
  group.AddFrame(*track.entry, libraryNs(ticks), *buffer, LACING_NONE);
  group.SetBlockDuration(libraryNs(*durationTicks));
  if (!key) {
    // The reference is relative to this block: after a frame at 1000, one at 1042 refers to -42.
    // Two frames on the same tick would give 0, the block itself, so -1 stands in.
    const std::int64_t back = track.lastTicks - ticks;
    child<KaxReferenceBlock>(group).SetReferencedTimecode(back != 0 ? back : -1);
  }
  element = &group;
  return child<KaxBlock>(group);
}

MatroskaWriter::MatroskaWriter(const std::string& path, const std::string& title, std::span<const MatroskaTrack> tracks)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.file.create(path);
  s.cues.SetGlobalTimecodeScale(kNsPerTick);
  KaxTrackEntry* previous = nullptr;
  for (const MatroskaTrack& track : tracks) {
    // Asking for the first child again would return the first entry, so each later one is
    // requested behind its predecessor.
    auto& entry = previous ? GetNextChild<KaxTrackEntry>(s.tracks, *previous) : child<KaxTrackEntry>(s.tracks);
    describeTrack(entry, track, s.trackList.size() + 1);
    std::optional<std::int64_t> defaultTicks;
    if (track.defaultDuration) defaultTicks = fileTicks(*track.defaultDuration);
    s.trackList.push_back({&entry, track.kind == TrackKind::Video, defaultTicks});
    s.hasVideo = s.hasVideo || track.kind == TrackKind::Video;
    previous = &entry;
  }
  s.frameBytes.reserve(kClusterBytes);
  // Comes after the loop because it renders the track entries, which are not written again later.
  s.writeHead(title);
}

// Defaulted here, where State is a complete type, as unique_ptr needs to delete it. It does not
// call finish().
MatroskaWriter::~MatroskaWriter() = default;

// Replaces chapters set earlier; an empty list removes them, and finish() then writes none.
void MatroskaWriter::setChapters(std::span<const ChapterAtom> atoms) {
  auto& chapters = state_->chapters;
  chapters.reset();
  if (atoms.empty()) return;
  chapters = std::make_unique<KaxChapters>();
  auto& edition = child<KaxEditionEntry>(*chapters);
  child<KaxEditionUID>(edition).SetValue(1);
  KaxChapterAtom* previous = nullptr;
  std::uint64_t uid = 0;
  for (const ChapterAtom& atom : atoms) {
    auto& entry = previous ? GetNextChild<KaxChapterAtom>(edition, *previous) : child<KaxChapterAtom>(edition);
    child<KaxChapterUID>(entry).SetValue(++uid);
    // Chapter times are stored in nanoseconds whatever the timestamp scale, so they are not
    // rounded to ticks.
    child<KaxChapterTimeStart>(entry).SetValue(static_cast<std::uint64_t>(atom.start.ns()));
    auto& display = child<KaxChapterDisplay>(entry);
    child<KaxChapterString>(display).SetValueUTF8(atom.name);
    child<KaxChapterLanguage>(display).SetValue(atom.language);
    previous = &entry;
  }
}

void MatroskaWriter::write(std::size_t trackIndex, MediaTime time, std::span<const std::uint8_t> bytes, bool key,
                           std::optional<MediaTime> duration) {
  State& s = *state_;
  // An unknown track index throws here, before any state has changed.
  State::Track& track = s.trackList.at(trackIndex);
  if (time < MediaTime()) throw std::invalid_argument("Matroska frame before the file's start");
  const std::int64_t ticks = fileTicks(time);
  std::optional<std::int64_t> durationTicks;
  // The difference of two rounded times, not a rounded duration, so a frame ends on the tick where
  // the next begins. Frames of 41.708 ms start at ticks 0, 42 and 83 and so last 42, then 41.
  if (duration) durationTicks = fileTicks(time + *duration) - ticks;

  const bool opensCluster = s.needsNewCluster(track, ticks, bytes.size(), key);
  if (opensCluster) {
    // The old cluster must be written before reserve() may move the buffer its blocks point into.
    s.closeCluster();
    if (bytes.size() > s.frameBytes.capacity()) s.frameBytes.reserve(bytes.size());
    s.openCluster(ticks);
  }
  // The blocks point into the room reserved for the cluster, which never
  // moves while the cluster is open.
  const std::size_t at = s.frameBytes.size();
  s.frameBytes.insert(s.frameBytes.end(), bytes.begin(), bytes.end());
  const EbmlElement* element = nullptr;
  KaxInternalBlock& block =
      s.addBlock(track, ticks, durationTicks, key, std::span(s.frameBytes).subspan(at, bytes.size()), element);

  // In a file without video, a cluster gets a cue only if its first frame is a key frame.
  if (key && (s.hasVideo ? track.video : opensCluster)) s.cueBlocks.push_back({&block, element});
  // Set after addBlock(), which still needs the time of the track's previous frame.
  track.lastTicks = ticks;
  const std::optional<std::int64_t> length = durationTicks ? durationTicks : track.defaultTicks;
  // Frames may come out of time order, so a later call can end earlier; max() keeps the furthest
  // end.
  s.endTicks = std::max(s.endTicks, ticks + length.value_or(0));
}

void MatroskaWriter::finish() {
  State& s = *state_;
  s.closeCluster();
  KaxSeekHead seekHead;
  // Indexing reads an element's position, so each one must be rendered before it is indexed.
  seekHead.IndexThis(s.info, s.segment);
  seekHead.IndexThis(s.tracks, s.segment);
  if (s.chapters) {
    s.chapters->Render(s.out);
    seekHead.IndexThis(*s.chapters, s.segment);
  }
  if (s.cues.ListSize() > 0) {
    s.cues.Render(s.out);
    seekHead.IndexThis(s.cues, s.segment);
  }
  // The seek head takes the place of the reserved void element; the last argument returns the
  // output to where it was, the file's end.
  if (s.seekHeadRoom.ReplaceWith(seekHead, s.out, true) == INVALID_FILEPOS_T) {
    throw std::logic_error("the seek head outgrew its room");
  }
  auto& duration = child<KaxDuration>(s.info);
  // The duration counts in ticks of the timestamp scale, hence no conversion.
  duration.SetValue(static_cast<double>(s.endTicks));
  duration.OverwriteData(s.out);
  // Relies on the output standing at the file's end. With the end at 1000000, the segment at 40
  // and a head of 12 bytes, the size is 999948.
  s.segment.ForceSize(s.out.getFilePointer() - s.segment.GetElementPosition() - s.segment.HeadSize());
  s.segment.OverwriteHead(s.out);
  s.file.close();
}

}  // namespace kx
