#include "runs/matroska_plan.h"

#include <algorithm>

#include "base/error.h"
#include "base/hex_text.h"
#include "base/paths.h"
#include "base/time_text.h"
#include "model/boxes.h"
#include "playlist/title_span.h"
#include "runs/matroska_title.h"
#include "runs/part_timeline.h"
#include "scan/pack_header.h"

namespace kx {

namespace {

// Lines said while the plan is made, kept for the run to say.
class LinesSink : public LogSink {
 public:
  explicit LinesSink(std::vector<std::string>& lines) : lines_(lines) {}
  void log(std::string_view text) override { lines_.emplace_back(text); }

 private:
  std::vector<std::string>& lines_;
};

class Planner {
 public:
  explicit Planner(const PlanInput& input) : in_(input), parts_(input.parts), log_(plan_.log) {}
  MatroskaPlan make();

 private:
  std::int32_t idOf(const PartResult& part, int output) const;
  const StreamKind* kindOf(int output) const;
  std::optional<LpcmFormat> trackFormat(int output) const;
  const char* extensionOf(int output, const StreamKind& kind) const;
  bool holdsStream(const PartResult& part, int output, const StreamKind* kind) const;
  bool otherLpcmFormat(const PartResult& part, int output, const StreamKind* kind) const;
  int referenceVideo() const;
  void placeParts(int reference);
  std::string placedNames() const;
  void planTrack(int output, const PartTimeline& timeline, bool& defaultAudio);
  void planSubtitles(int output, const PartTimeline& timeline);
  void planMpegAudio();
  void planRests();
  void planChapters(const PartTimeline& timeline);

  const PlanInput& in_;
  const std::vector<PartResult>& parts_;
  MatroskaPlan plan_;
  LinesSink log_;
  int reference_ = 0;
  std::vector<std::size_t> placed_;  // the parts that go into the file, in order
};

// The id that a video or audio output's slot held in a part.
std::int32_t Planner::idOf(const PartResult& part, int output) const {
  const auto slot = static_cast<std::size_t>(outputSlot(output));
  return outputGroup(output) == StreamGroup::Video ? part.videoIds[slot] : part.audioIds[slot];
}

// The kind of an output's stream in the first part that holds one; nullptr
// when no part does.
const StreamKind* Planner::kindOf(int output) const {
  for (const PartResult& part : parts_)
    if (const std::int32_t id = idOf(part, output); id >= 0) return findKind(outputGroup(output), id);
  return nullptr;
}

// An LPCM track's WAV format: that of the first part that holds the stream
// (none: not converted from its start).
std::optional<LpcmFormat> Planner::trackFormat(int output) const {
  const auto slot = static_cast<std::size_t>(outputSlot(output));
  for (const PartResult& part : parts_)
    if (idOf(part, output) >= 0) return part.wavFormats[slot];
  return std::nullopt;
}

// What tells mkvmerge the format of an output's work files, or nullptr
// where mkvmerge can not read them: LPCM goes in as WAV when the first part
// that holds it was converted.
const char* Planner::extensionOf(int output, const StreamKind& kind) const {
  if (kind.group != StreamGroup::Audio || kind.audioType != AudioType::Lpcm) return kind.matroskaExtension;
  return trackFormat(output) ? ".wav" : nullptr;
}

// Whether a part holds the output's stream as `kind`, with time stamps; an
// LPCM stream as WAV of the format the first part that holds it has.
bool Planner::holdsStream(const PartResult& part, int output, const StreamKind* kind) const {
  const std::int32_t id = idOf(part, output);
  if (id < 0 || findKind(outputGroup(output), id) != kind || !part.timings[output].stamped) return false;
  if (outputGroup(output) != StreamGroup::Audio) return true;
  return part.wavFormats[static_cast<std::size_t>(outputSlot(output))] == trackFormat(output);
}

// A part whose LPCM stream is there, stamped, but in another format than
// the track's (a WAV can not change format).
bool Planner::otherLpcmFormat(const PartResult& part, int output, const StreamKind* kind) const {
  const std::int32_t id = idOf(part, output);
  return kind && kind->audioType == AudioType::Lpcm && id >= 0 && findKind(outputGroup(output), id) == kind &&
         part.timings[output].stamped &&
         part.wavFormats[static_cast<std::size_t>(outputSlot(output))] != trackFormat(output);
}

// The first checked video output with time stamps, in the earliest part
// that has one: the clock that every track's delay is measured against.
int Planner::referenceVideo() const {
  for (const PartResult& part : parts_)
    for (int output = videoOutput(0); output < videoOutput(kVideoSlotCount); ++output)
      if (!part.files[output].empty() && idOf(part, output) >= 0 && part.timings[output].stamped) return output;
  throw Error("The source holds no video stream with time stamps: a Matroska file needs one.");
}

// The parts that go into the file are those with the reference video: a
// part without it can not be placed on the file's clock, so it is named and
// the run goes on with the others.
void Planner::placeParts(int reference) {
  for (std::size_t part = 0; part < parts_.size(); ++part) {
    const PartResult& result = parts_[part];
    if (result.timings[reference].stamped) {
      placed_.push_back(part);
      continue;
    }
    bool holdsAny = false;
    for (int output = 0; output < kOutputCount; ++output)
      holdsAny = holdsAny || (!result.files[output].empty() && idOf(result, output) >= 0);
    log_.log(fileNamePart(result.source) +
             (holdsAny ? " holds no " + in_.captions[reference] + " with time stamps"
                       : " holds none of the checked streams") +
             ": it is left out.");
  }
}

// The placed parts' file names, for a line about all of them.
std::string Planner::placedNames() const {
  std::string names;
  for (const std::size_t part : placed_) names += (names.empty() ? "" : " or ") + fileNamePart(parts_[part].source);
  return names;
}

// A video or audio track: its pieces, each with its sync, its name and
// language; the reference video and the first audio track are the
// defaults. A stream mkvmerge can not read goes beside the file.
void Planner::planTrack(int output, const PartTimeline& timeline, bool& defaultAudio) {
  const StreamKind* kind = kindOf(output);
  const char* extension = kind ? extensionOf(output, *kind) : nullptr;
  if (kind && !extension) {
    plan_.beside.push_back(output);
    return;
  }
  const std::string& caption = in_.captions[output];
  std::vector<bool> holds;
  for (const std::size_t part : placed_) holds.push_back(kind && holdsStream(parts_[part], output, kind));
  if (std::find(holds.begin(), holds.end(), true) == holds.end()) {
    log_.log(caption + " holds no stream with time stamps in " + placedNames() + "; left out.");
    return;
  }
  PlannedTrack planned{output, extension, {}};
  MatroskaTrack& track = planned.track;
  track.name = caption;
  if (outputGroup(output) == StreamGroup::Video) {
    track.isDefault = output == reference_;
  } else {
    const auto slot = static_cast<std::size_t>(outputSlot(output));
    track.language = in_.title.audioLanguages[slot];
    track.flags = in_.title.audioFlags[slot];
    if (!in_.title.audioDescriptions[slot].empty()) track.name = in_.title.audioDescriptions[slot];
    track.isDefault = !defaultAudio;
    defaultAudio = true;
  }
  PartTimeline::Track clock(timeline, outputGroup(output) == StreamGroup::Video);
  for (std::size_t at = 0; at < placed_.size(); ++at) {
    const PartResult& result = parts_[placed_[at]];
    const std::string part = fileNamePart(result.source);
    if (!holds[at]) {
      if (otherLpcmFormat(result, output, kind))
        plan_.besidePieces.push_back({output, placed_[at],
                                      result.wavFormats[static_cast<std::size_t>(outputSlot(output))],
                                      trackFormat(output)});
      else
        log_.log(caption + " is not in " + part + ": the track has nothing for that part.");
      continue;
    }
    const MediaTime sync = clock.sync(static_cast<int>(at), result.timings[output]);
    track.pieces.push_back({result.files[output] + extension, sync});
    log_.log(caption + ": delay " + timeText(sync, {.style = TimeForm::Style::Milliseconds}) +
             (placed_[at] > 0 ? " in " + part : ""));
  }
  plan_.tracks.push_back(std::move(planned));
}

// A sub-picture stream as one PGS file of all parts: each caption placed on
// the file's clock as the other tracks' packets are, relative to its part's
// video, so the file needs no sync and no appending.
void Planner::planSubtitles(int output, const PartTimeline& timeline) {
  PlannedSubtitles planned;
  planned.output = output;
  for (std::size_t at = 0; at < placed_.size(); ++at) {
    const PartResult& result = parts_[placed_[at]];
    const std::string& piece = result.files[output];
    if (piece.empty()) continue;
    const StreamTiming& video = result.timings[reference_];
    const MediaTime videoStart = MediaTime::fromTicks(static_cast<std::int64_t>(video.firstPts)) + video.start();
    planned.pieces.push_back({piece, timeline.partStart(static_cast<int>(at)) - videoStart, videoStart});
  }
  // The captions are drawn on the first video's picture as its sequence
  // header gives it; HD when none was read.
  const auto& sizes = parts_[placed_.front()].videoSizes;
  const auto known = std::find_if(sizes.begin(), sizes.end(), [](PictureSize s) { return s.known(); });
  if (known != sizes.end()) planned.canvas = *known;
  const StreamTiming& lastVideo = parts_[placed_.back()].timings[reference_];
  planned.videoEnd = timeline.partStart(static_cast<int>(placed_.size()) - 1) + lastVideo.end(true) - lastVideo.start();
  const auto slot = static_cast<std::size_t>(outputSlot(output));
  planned.language = in_.title.subtitleLanguages[slot];
  planned.flags = in_.title.subtitleFlags[slot];
  planned.name =
      in_.title.subtitleDescriptions[slot].empty() ? in_.captions[output] : in_.title.subtitleDescriptions[slot];
  plan_.subtitles.push_back(std::move(planned));
}

// MPEG audio has no box, so nothing else would tell the user that it is
// missing from the file.
void Planner::planMpegAudio() {
  decltype(PartResult::mpegAudioStreams) met = 0;
  for (const PartResult& part : parts_) met |= part.mpegAudioStreams;
  for (int n = 0; n <= kLastMpegAudioId - kFirstMpegAudioId; ++n)
    if (met & (1u << n))
      log_.log("MPEG audio stream 0x" + hex8(static_cast<std::uint32_t>(kFirstMpegAudioId + n)).substr(6) +
               " is not taken into the Matroska file: Kestrix does not demux MPEG audio.");
}

// What an LPCM stream left raw after a packet that could not be converted.
void Planner::planRests() {
  for (int slot = 0; slot < kAudioSlotCount; ++slot) {
    const auto restOf = [slot](const PartResult& p) { return !p.rests[static_cast<std::size_t>(slot)].empty(); };
    if (std::any_of(parts_.begin(), parts_.end(), restOf)) plan_.rests.push_back(audioOutput(slot));
  }
}

// The title's chapters inside the parts that went into the file; a disc
// title's from where each of its clips begins in the file.
void Planner::planChapters(const PartTimeline& timeline) {
  if (!in_.title.found) return;
  if (in_.discTitle) {
    std::vector<std::optional<MediaTime>> starts(parts_.size());
    for (std::size_t at = 0; at < placed_.size(); ++at)
      starts[placed_[at]] = timeline.partStart(static_cast<int>(at)) + parts_[placed_[at]].leadIn;
    plan_.chapters = titleChapters(*in_.discTitle, starts, log_);
    return;
  }
  std::vector<std::string> paths;
  for (const std::size_t part : placed_) paths.push_back(parts_[part].source);
  const auto span = titleSpan(in_.title, partStems(paths));
  plan_.chapters = span ? chaptersInSpan(in_.title.chapters, *span) : in_.title.chapters;
}

MatroskaPlan Planner::make() {
  reference_ = referenceVideo();
  placeParts(reference_);
  std::vector<StreamTiming> videos;
  for (const std::size_t part : placed_) videos.push_back(parts_[part].timings[reference_]);
  const PartTimeline timeline(videos);
  bool defaultAudio = false;
  for (int output = 0; output < kOutputCount; ++output) {
    if (parts_[0].files[output].empty()) continue;  // every part has a work file for each checked box
    if (outputGroup(output) == StreamGroup::Subpicture)
      planSubtitles(output, timeline);
    else
      planTrack(output, timeline, defaultAudio);
  }
  planMpegAudio();
  planRests();
  planChapters(timeline);
  return std::move(plan_);
}

}  // namespace

MatroskaPlan planMatroska(const PlanInput& input) { return Planner(input).make(); }

std::vector<std::string> partStems(const std::vector<std::string>& paths) {
  std::vector<std::string> stems;
  for (const std::string& path : paths) stems.push_back(nameLessExtension(path));
  return stems;
}

}  // namespace kx
