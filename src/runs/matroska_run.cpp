#include "runs/matroska_run.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/lpcm_header.h"
#include "audio/lpcm_wav_output.h"
#include "base/child_process.h"
#include "base/error.h"
#include "base/native_path.h"
#include "base/paths.h"
#include "model/boxes.h"
#include "playlist/chapter_file.h"
#include "playlist/playlist_title.h"
#include "playlist/title_span.h"
#include "reports/picture_clock.h"
#include "runs/matroska_files.h"
#include "runs/matroska_plan.h"
#include "runs/mkvmerge_child.h"
#include "runs/mkvmerge_command.h"
#include "runs/output_names.h"
#include "scan/pack_scanner.h"
#include "scan/source_parts.h"
#include "subtitles/packet_spool.h"
#include "subtitles/pgs_conversion.h"

namespace kx {

namespace {

namespace fs = std::filesystem;

int boxOfOutput(int output) { return groupBox(outputGroup(output), outputSlot(output)); }

std::string clipsText(const TitleSpan& span) {
  const std::string clips = span.firstClip == span.lastClip ? "part " + std::to_string(span.firstClip + 1)
                                                            : "parts " + std::to_string(span.firstClip + 1) + "-" +
                                                                  std::to_string(span.lastClip + 1);
  return clips + " of " + std::to_string(span.clipCount);
}

std::string formatText(const std::optional<LpcmFormat>& format) {
  return format ? lpcmFormatText(*format) : std::string("not convertible from its start");
}

// The run in four steps: every output checked before any work; each part
// demuxed into work files; a plan made from what the parts hold, without
// touching a file; then the plan carried out and mkvmerge run.
class MatroskaRun {
 public:
  // The boxes and edits are taken as the run begins: nothing of the window
  // is asked later, so a box changed during the run changes nothing.
  MatroskaRun(RunContext ctx, const MatroskaOptions& options)
      : ctx_(ctx), options_(options), playlistEdit_(ctx.window.editText(Edit::XplFile)) {
    ctx.state.selection = takeSelection(ctx.window);
  }
  void run();

 private:
  void prepare();
  std::string takeSource();
  std::string takeTitle();
  void nameForClips();
  std::vector<ReadFile> readFiles() const;
  void checkVideo() const;
  std::vector<std::string> possibleBesideFiles() const;
  std::string besideFileName(int output) const;
  std::string partBesideFileName(int output, std::size_t part, bool wav) const;
  const std::string& caption(int output) const { return selection_.caption(boxOfOutput(output)); }
  std::int64_t sourceBytes() const;

  void demuxParts();
  void createPartOutputs(int part);
  void keepPartResult(int part);
  int streamOutput(int part, int output) const;
  const std::string& partSource(int part) const;

  bool carryOut(const MatroskaPlan& plan);
  std::optional<MatroskaTrack> convertSubtitles(const PlannedSubtitles& planned);
  void placeBeside(int output, bool rests);
  void placePartBeside(const PlannedPartBeside& planned);
  std::vector<std::string> mkvmergeCommand(MatroskaJob job);

  RunContext ctx_;
  MatroskaOptions options_;
  const RunSelection& selection_ = ctx_.state.selection;
  std::string playlistEdit_;
  std::string mkvmerge_;
  SourceParts parts_;
  std::vector<ClipPiece> clips_;  // what is read: a title's clips, or the source's parts
  PlaylistTitle title_;
  std::string playlist_;  // empty: none read
  std::string sideBase_;
  MatroskaFiles files_;
  std::vector<PartResult> results_;
  bool succeeded_ = false;
  bool replacing_ = false;  // the Matroska file was there before the run
  std::string keptOutput_;  // the file there already that the user kept
};

void MatroskaRun::prepare() {
  const auto found = findProgram("mkvmerge");
  if (!found) throw Error(kMkvmergeMissing);
  mkvmerge_ = *found;
  checkVideo();

  const std::string base = options_.title ? takeTitle() : takeSource();
  if (ctx_.live().cancelRequested()) return;  // in the cut search
  const std::string name = title_.found && !title_.name.empty() ? title_.name : nameLessExtension(parts_.first);
  const std::string output = options_.output.empty() ? matroskaFileIn(selection_.outputFolder, name) : options_.output;
  replacing_ = fileExists(output);
  if (replacing_ && options_.mayReplace && !options_.mayReplace(output)) {
    keptOutput_ = output;
    return;
  }
  sideBase_ = folderPart(output) + base;
  // The streams can not hold more than the source, and the Matroska file
  // holds about what the streams do.
  const std::int64_t writes = 2 * sourceBytes();
  files_.prepare(output, possibleBesideFiles(), readFiles(), writes);
}

// The sources are opened here so that a missing one fails before anything
// is made: their bytes, as far as the run reads them.
std::int64_t MatroskaRun::sourceBytes() const {
  std::int64_t bytes = 0;
  for (const ClipPiece& clip : clips_) {
    const SourcePiece& piece = clip.piece;
    SourceFile source;
    if (piece.bytes)
      source.open(piece.path, piece.bytes->begin, piece.bytes->end);
    else
      source.open(piece.path);
    bytes += source.size();
  }
  return bytes;
}

// The source and its playlist title as the window chose them; returns the
// base of the names of files beside the Matroska file.
std::string MatroskaRun::takeSource() {
  auto& state = ctx_.state;
  auto& window = ctx_.window;
  parts_ = sourceParts(ctx_, PartNames::AnyCase);
  playlist_ = playlistEdit_;
  if (!playlist_.empty() && !fileExists(playlist_)) playlist_.clear();
  if (!playlist_.empty()) {
    title_ = readPlaylistTitle(playlist_, state.evoBaseName, window);
    if (!title_.found)
      window.log("The playlist does not name " + state.evoBaseName + ": no languages and no chapters are taken.");
  }
  if (title_.found) nameForClips();
  // A two-part feature is read as a title of two clips that play their
  // files whole, each stream for itself.
  for (const std::string& path : {parts_.first, parts_.second}) {
    if (path.empty()) continue;
    ClipPiece& clip = clips_.emplace_back();
    clip.piece.path = path;
    for (int output = 0; output < kOutputCount; ++output) clip.streamOutput[static_cast<std::size_t>(output)] = output;
  }
  return fileNamePart(parts_.outputBase);
}

// A disc's title: its clips, where they are cut, and its names; the files
// beside the Matroska file are named after it.
std::string MatroskaRun::takeTitle() {
  const DiscTitle& title = options_.title->title;
  playlist_ = options_.title->playlist;
  ctx_.window.log("Title " + std::to_string(title.number) + ": " + title.name() + ", " +
                  std::to_string(title.clips.size()) + " clip" + (title.clips.size() == 1 ? "" : "s"));
  clips_ = planClips(ctx_, title);
  title_ = describedTitle(title);
  return matroskaBaseName(title.name());
}

// A source that plays some of its title's clips is named for them, so that
// it is not taken for the whole title; a clip missing after it is a warning.
void MatroskaRun::nameForClips() {
  std::vector<std::string> paths = {parts_.first};
  if (parts_.isPair()) paths.push_back(parts_.second);
  const auto span = titleSpan(title_, partStems(paths));
  if (!span || span->wholeTitle()) return;
  const std::string clips = clipsText(*span);
  if (span->lastClip + 1 < span->clipCount)
    ctx_.window.log("Warning: the title \"" + title_.name + "\" goes on in " +
                    title_.clips[static_cast<std::size_t>(span->lastClip) + 1].stem +
                    ", which is not read: the Matroska file holds " + clips + ".");
  else
    ctx_.window.log(fileNamePart(paths.front()) + " plays " + clips + " of the title \"" + title_.name +
                    "\": the chapters inside it are taken, from its start.");
  title_.name += " (" + clips + ")";
}

// The files that the run reads, which no output may be.
std::vector<ReadFile> MatroskaRun::readFiles() const {
  std::vector<std::string> sources = parts_.paths();
  for (const ClipPiece& clip : clips_) sources.push_back(clip.piece.path);
  std::vector<ReadFile> reads;
  for (const std::string& source : sources) reads.push_back({source, "It is the source being read."});
  if (!playlist_.empty()) reads.push_back({playlist_, "It is the playlist being read."});
  return reads;
}

// A Matroska file needs a video stream: says whether none is checked or
// none was found.
void MatroskaRun::checkVideo() const {
  bool enabled = false;
  for (int slot = 0; slot < kVideoSlotCount; ++slot) {
    if (selection_.demuxes(videoBox(slot))) return;
    enabled = enabled || selection_.enabled[static_cast<std::size_t>(videoBox(slot))];
  }
  if (enabled) throw Error("No video stream is checked: a Matroska file needs one.");
  const std::string source = options_.title ? "title \"" + options_.title->title.name() + "\"" : ctx_.state.evoFileName;
  throw Error("No video stream was found in " + source + ": a Matroska file needs one.");
}

// The files that the run may write beside the Matroska file: an audio
// stream's that mkvmerge does not take (or whose kind is not known yet, the
// playlist having named it), and a later part's LPCM in another format.
// Sub-pictures go in as PGS.
std::vector<std::string> MatroskaRun::possibleBesideFiles() const {
  std::vector<std::string> names;
  for (int output = audioOutput(0); output < audioOutput(kAudioSlotCount); ++output) {
    if (!selection_.demuxes(boxOfOutput(output))) continue;
    const StreamKind* kind =
        findKind(StreamGroup::Audio, ctx_.state.audioIds[static_cast<std::size_t>(outputSlot(output))]);
    if (kind && kind->audioType != AudioType::Lpcm) {
      if (!kind->matroskaExtension) names.push_back(besideFileName(output));
      continue;
    }
    names.push_back(besideFileName(output));
    for (std::size_t part = 1; part < clips_.size(); ++part)
      for (const bool wav : {true, false}) names.push_back(partBesideFileName(output, part, wav));
  }
  return names;
}

std::string MatroskaRun::besideFileName(int output) const {
  return outputFileName(sideBase_, caption(output), selection_.extension(outputGroup(output)));
}

// A later part's piece of an LPCM track, named after the track and the part
// (and its clip's number where one EVO plays several clips).
std::string MatroskaRun::partBesideFileName(int output, std::size_t part, bool wav) const {
  const std::string& source = clips_[part].piece.path;
  std::string name = caption(output) + "." + nameLessExtension(source);
  const auto playsSource = [&](const ClipPiece& clip) { return clip.piece.path == source; };
  if (std::count_if(clips_.begin(), clips_.end(), playsSource) > 1) name += "-" + std::to_string(part + 1);
  return outputFileName(sideBase_, name, wav ? std::string("wav") : selection_.extension(StreamGroup::Audio));
}

// Each part (clip) is demuxed into work files of its own: a later part's streams
// are appended by mkvmerge, each with its own sync.
void MatroskaRun::demuxParts() {
  const PartWork demux{
      .status = [](int, const std::string& name) { return "Demuxing " + name; },
      .prepare = [this](int part) { createPartOutputs(part); },
      .pass = [this] { runPass(PassMode::Demux, ctx_); },
      .finish = [this](int part) { keepPartResult(part); },
  };
  std::vector<SourcePiece> pieces;
  for (const ClipPiece& clip : clips_) pieces.push_back(clip.piece);
  // mkvmerge times an MPEG-2 or VC-1 stream right only from a sequence
  // header on.
  ctx_.state.videoFromEntry = true;
  try {
    passOverPieces(ctx_, pieces, demux);
  } catch (...) {
    ctx_.state.videoFromEntry = false;
    throw;
  }
  ctx_.state.videoFromEntry = false;
}

const std::string& MatroskaRun::partSource(int part) const {
  return clips_[static_cast<std::size_t>(part - 1)].piece.path;
}

void MatroskaRun::createPartOutputs(int part) {
  auto& state = ctx_.state;
  PartResult& result = results_.emplace_back();
  result.source = partSource(part);
  result.leadIn = clips_[static_cast<std::size_t>(part - 1)].leadIn;
  for (int output = 0; output < kOutputCount; ++output) {
    const int box = boxOfOutput(output);
    if (!selection_.demuxes(box)) continue;
    auto& name = result.files[static_cast<std::size_t>(output)];
    name = files_.workFile("part" + std::to_string(part) + "." + boxShortName(box));
    if (streamOutput(part, output) < 0) {  // a clip that lacks the track: an empty piece, a gap in the track
      OutputFile().create(name);
      continue;
    }
    const auto from = static_cast<std::size_t>(streamOutput(part, output));
    state.outputBoxes[from] = box;
    if (outputGroup(output) == StreamGroup::Audio) {
      // LPCM is written as WAV, which mkvmerge reads; other audio as it is.
      const std::string rest = files_.workFile(fileNamePart(name) + ".rest");
      state.audioConverters[static_cast<std::size_t>(outputSlot(static_cast<int>(from)))] =
          std::make_unique<LpcmWavOutput>(LpcmWavPlan{name, name, rest, caption(output), false}, ctx_.window);
      continue;
    }
    if (outputGroup(output) == StreamGroup::Subpicture) {
      // Kept as the packets came: records would have to be told apart from
      // the units' own bytes when read back.
      state.subpictureTakers[static_cast<std::size_t>(outputSlot(static_cast<int>(from)))] =
          std::make_unique<PacketSpool>(name);
      continue;
    }
    auto file = std::make_unique<OutputFile>();
    file->create(name);
    state.outputs[from] = std::move(file);
  }
}

void MatroskaRun::keepPartResult(int part) {
  auto& state = ctx_.state;
  PartResult& result = results_[static_cast<std::size_t>(part - 1)];
  for (int output = audioOutput(0); output < audioOutput(kAudioSlotCount); ++output) {
    if (result.files[static_cast<std::size_t>(output)].empty() || streamOutput(part, output) < 0) continue;
    const auto slot = static_cast<std::size_t>(outputSlot(output));
    const auto from = static_cast<std::size_t>(outputSlot(streamOutput(part, output)));
    const auto* lpcm = dynamic_cast<const LpcmWavOutput*>(state.audioConverters[from].get());
    if (!lpcm) continue;
    result.wavFormats[slot] = lpcm->wavFormat();
    if (lpcm->restWritten()) result.rests[slot] = result.files[static_cast<std::size_t>(output)] + ".rest";
  }
  state.closeOutputs();
  for (int slot = 0; slot < kVideoSlotCount; ++slot)
    if (const std::int64_t left = state.videoBytesBeforeEntry[static_cast<std::size_t>(slot)]; left > 0)
      ctx_.window.log(caption(videoOutput(slot)) + ": " + std::to_string(left) +
                      " bytes before the first sequence header in " + fileNamePart(result.source) +
                      " are left out: no picture there can be decoded.");
  for (int slot = 0; slot < kVideoSlotCount; ++slot) {
    const StreamKind* kind = findKind(StreamGroup::Video, state.videoIds[static_cast<std::size_t>(slot)]);
    const StreamTiming& timing = state.timings[static_cast<std::size_t>(videoOutput(slot))];
    if (kind && PictureClock::knows(kind->videoType) && timing.stamped && !timing.pictures.known)
      ctx_.window.log(caption(videoOutput(slot)) + " in " + fileNamePart(result.source) +
                      ": when its pictures are shown can not be told from them (no frame rate, or no picture with "
                      "a time stamp); its time stamps are taken as they are.");
  }
  std::copy_n(state.videoIds.begin(), kVideoSlotCount, result.videoIds.begin());
  std::copy_n(state.audioIds.begin(), kAudioSlotCount, result.audioIds.begin());
  result.timings = state.timings;
  result.videoSizes = state.videoSizes;
  result.mpegAudioStreams = state.mpegAudioStreams;
  // A title's track is whichever stream of the clip plays it.
  for (int output = 0; output < audioOutput(kAudioSlotCount); ++output) {
    const int from = streamOutput(part, output);
    if (from == output) continue;
    const bool video = outputGroup(output) == StreamGroup::Video;
    const std::span<std::int32_t> ids = video ? std::span<std::int32_t>(result.videoIds) : result.audioIds;
    if (from < 0) {  // the clip lacks the track
      ids[static_cast<std::size_t>(outputSlot(output))] = -1;
      continue;
    }
    const std::span<const std::int32_t> stateIds =
        video ? std::span<const std::int32_t>(state.videoIds) : state.audioIds;
    ids[static_cast<std::size_t>(outputSlot(output))] = stateIds[static_cast<std::size_t>(outputSlot(from))];
    result.timings[static_cast<std::size_t>(output)] = state.timings[static_cast<std::size_t>(from)];
  }
}

// The output of the part's own stream that feeds `output`: the same but in
// a title, whose clips may each give a track another stream.
int MatroskaRun::streamOutput(int part, int output) const {
  return clips_[static_cast<std::size_t>(part - 1)].streamOutput[static_cast<std::size_t>(output)];
}

// A sub-picture stream's captions of all parts as one PGS file. A stream
// with no caption that decodes is left out.
std::optional<MatroskaTrack> MatroskaRun::convertSubtitles(const PlannedSubtitles& planned) {
  auto& window = ctx_.window;
  const std::string& stream = caption(planned.output);
  const std::string file =
      files_.workFile(fileNamePart(results_[0].files[static_cast<std::size_t>(planned.output)]) + ".sup");
  window.slog("Converting " + stream + " to PGS", 1);
  PgsConversion conversion(file, stream, window, planned.canvas);
  try {
    for (const auto& piece : planned.pieces) convertSpool(piece.file, piece.shift, piece.videoStart, conversion);
    if (conversion.captions() == 0) {
      conversion.discard();
      window.log(stream + " holds no sub-picture that can be decoded; left out.");
      return std::nullopt;
    }
    conversion.finish(planned.videoEnd);
  } catch (...) {
    conversion.discard();
    throw;
  }
  MatroskaTrack track;
  track.pieces.push_back({file, {}});
  track.uncompressed = true;
  track.language = planned.language;
  track.flags = planned.flags;
  track.name = planned.name;
  window.log(stream + ": " + std::to_string(conversion.captions()) + " captions as PGS");
  return track;
}

// What mkvmerge can not read goes beside the Matroska file, named as Demux
// names it, all parts in one file: LPCM that could not be converted from
// its start, and (`rests`) what an LPCM stream left raw after a packet that
// could not be converted.
void MatroskaRun::placeBeside(int output, bool rests) {
  const std::string name = besideFileName(output);
  std::vector<std::string> pieces;
  for (const auto& part : results_) {
    const std::string& file =
        rests ? part.rests[static_cast<std::size_t>(outputSlot(output))] : part.files[static_cast<std::size_t>(output)];
    if (!file.empty()) pieces.push_back(file);
  }
  files_.writeBesideFile(name, pieces);
  ctx_.window.log(
      caption(output) +
      (rests ? ": what could not be converted is demuxed to " : " is not taken into the Matroska file: demuxed to ") +
      name);
}

// The piece of an LPCM track that a later part holds in another format
// goes beside the Matroska file as that part's own file: a WAV when it was
// converted, else raw.
void MatroskaRun::placePartBeside(const PlannedPartBeside& planned) {
  const PartResult& result = results_[planned.part];
  const std::string name = partBesideFileName(planned.output, planned.part, planned.format.has_value());
  files_.writeBesideFile(name, {result.files[static_cast<std::size_t>(planned.output)]});
  ctx_.window.log(caption(planned.output) + " in " + fileNamePart(result.source) + " is " + formatText(planned.format) +
                  ", where the track is " + formatText(planned.trackFormat) +
                  ": that part is demuxed beside the Matroska file to " + name);
}

// mkvmerge reads its options from a file, so that no value (a title that
// begins with "@", a path) is ever read as an option.
std::vector<std::string> MatroskaRun::mkvmergeCommand(MatroskaJob job) {
  if (readAsMkvmergeOption(job.title)) {
    ctx_.window.log("The title \"" + job.title +
                    "\" would be read by mkvmerge as an option of its own; the file gets no title.");
    job.title.clear();
  }
  const std::string optionFile = files_.workFile("mkvmerge-options.json");
  const std::string text = mkvmergeOptionFile(job);
  OutputFile file;
  file.create(optionFile);
  file.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  file.close();
  return {mkvmerge_, "@" + optionFile};
}

// The plan carried out: work files named for mkvmerge, subtitles
// converted, what mkvmerge can not read put beside, chapters written, and
// mkvmerge run. False when cancelled.
bool MatroskaRun::carryOut(const MatroskaPlan& plan) {
  auto& window = ctx_.window;
  for (const std::string& line : plan.log) window.log(line);
  MatroskaJob job;
  job.output = files_.unfinished();
  if (title_.found) job.title = title_.name;
  for (const PlannedTrack& planned : plan.tracks) {
    for (const TrackPiece& piece : planned.track.pieces) {
      const std::string demuxed = piece.file.substr(0, piece.file.size() - planned.extension.size());
      fs::rename(nativePath(demuxed), nativePath(piece.file));
      files_.madeWorkFile(piece.file);
    }
    job.tracks.push_back(planned.track);
  }
  for (const PlannedSubtitles& subtitles : plan.subtitles)
    if (auto track = convertSubtitles(subtitles)) job.tracks.push_back(std::move(*track));
  for (const int output : plan.beside) placeBeside(output, false);
  for (const PlannedPartBeside& piece : plan.besidePieces) placePartBeside(piece);
  for (const int output : plan.rests) placeBeside(output, true);
  if (!plan.chapters.empty()) {
    job.chapters = files_.workFile("chapters.xml");
    writeChapterFile(job.chapters, plan.chapters);
    window.log(std::to_string(plan.chapters.size()) + " chapters from the playlist");
  }
  window.slog("Muxing " + fileNamePart(files_.output()), 0);
  if (!runMkvmergeChild(ctx_, mkvmergeCommand(job), files_.output())) return false;
  files_.finish();
  return true;
}

void MatroskaRun::run() {
  auto& state = ctx_.state;
  auto& window = ctx_.window;
  window.setButtonEnabled(Button::Mkv, false);
  window.showPage(kStatusPage);
  state.frameCounts = {};
  state.cancelRequested = false;
  try {
    prepare();
    const bool goesOn = keptOutput_.empty() && !ctx_.live().cancelRequested();
    if (goesOn) demuxParts();
    bool complete = goesOn && !ctx_.live().cancelRequested();
    if (complete) {
      PlanInput input{results_, {}, title_, options_.title ? &options_.title->title : nullptr};
      for (int output = 0; output < kOutputCount; ++output)
        input.captions[static_cast<std::size_t>(output)] = caption(output);
      complete = carryOut(planMatroska(input));
    }
    succeeded_ = complete;
    if (!keptOutput_.empty())
      window.log("Kept " + keptOutput_ + ": it is there already and was not replaced.");
    else
      window.log(complete ? (replacing_ ? "Replaced " : "Created ") + files_.output()
                          : "Cancelled: no Matroska file was made.");
  } catch (...) {
    files_.cleanUp(false, false, window);
    throw;
  }
  files_.cleanUp(succeeded_, options_.keepStreams, window);
  logRunDone(window);
  window.setButtonEnabled(Button::Mkv, true);
}

}  // namespace

bool mkvmergeAvailable() { return findProgram("mkvmerge").has_value(); }

void runMatroska(RunContext ctx, const MatroskaOptions& options) { MatroskaRun(ctx, options).run(); }

}  // namespace kx
