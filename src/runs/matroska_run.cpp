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
#include "playlist/chapter_file.h"
#include "playlist/playlist_title.h"
#include "playlist/title_span.h"
#include "runs/mkvmerge_command.h"
#include "runs/output_names.h"
#include "runs/part_timeline.h"
#include "scan/pack_scanner.h"
#include "scan/source_parts.h"
#include "subtitles/pgs_conversion.h"
#include "model/boxes.h"
#include "base/child_process.h"
#include "base/error.h"
#include "base/native_path.h"
#include "base/hex_text.h"
#include "base/paths.h"
#include "base/time_text.h"

namespace kx {

namespace {

namespace fs = std::filesystem;

// What the demux of one part left: video 0-1, audio 00-15 and sub-pictures
// 00-15 by output number, each checked box one work file; the run keeps one
// per part, in order.
struct PartResult {
  std::string source;
  std::array<std::string, kOutputCount> files;  // empty: box not checked
  std::array<std::int32_t, 16> videoIds{}, audioIds{};
  StreamTimings timings{};
  std::uint16_t mpegAudioStreams = 0;
  std::array<std::optional<LpcmFormat>, kAudioSlotCount> wavFormats;  // LPCM written as WAV, and its format
  std::array<std::string, kAudioSlotCount> rests;  // LPCM left raw after a packet that could not be converted
};

int boxOfOutput(int output) { return groupBox(outputGroup(output), outputSlot(output)); }

// The id that a video or audio output's slot held in a part.
std::int32_t idOf(const PartResult& part, int output) {
  const auto slot = static_cast<std::size_t>(outputSlot(output));
  return outputGroup(output) == StreamGroup::Video ? part.videoIds[slot] : part.audioIds[slot];
}

// The free space where `folder` is or will be made: of the nearest folder
// that exists.
std::int64_t freeBytes(const std::string& folder) {
  std::error_code ec;
  fs::path existing = nativePath(folder);
  while (!fs::is_directory(existing, ec) && existing.has_relative_path()) existing = existing.parent_path();
  const auto info = fs::space(existing, ec);
  return ec ? -1 : static_cast<std::int64_t>(info.available);
}

// The absolute path, so that mkvmerge can not read it as an option.
std::string absolutePath(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(nativePath(path.empty() ? "." : path), ec);
  return ec ? path : utf8Path(absolute.lexically_normal());
}

// The file name less its extension: "movie.mpeg" gives "movie", "VTS_01_1"
// stays as it is.
std::string nameLessExtension(const std::string& path) {
  const std::string name = fileNamePart(path);
  const std::size_t extension = extensionPart(name).size();
  return extension < name.size() ? name.substr(0, name.size() - extension) : name;
}

// The run's own files are named after the Matroska file; the longest of
// them, "unfinished-NAME.mkv", must still be a name the file system takes
// (the work folder "NAME.streams-999" is shorter).
constexpr std::size_t kNameRoom = std::string_view("unfinished-.mkv").size();

// "NAME", then "NAME-2", "NAME-3"...
std::string numbered(const std::string& name, int number) {
  return number == 1 ? name : name + "-" + std::to_string(number);
}

bool sameOutput(const std::string& a, const std::string& b) {
  return absolutePath(a) == absolutePath(b) || sameFile(a, b);
}

std::string mbytes(std::int64_t bytes) { return std::to_string(wholeMbytes(bytes)) + " Mbytes"; }

class MatroskaRun {
 public:
  MatroskaRun(RunContext ctx, const MatroskaOptions& options) : ctx_(ctx), options_(options) {}
  void run();

 private:
  void prepare();
  std::string takeSource();
  std::string takeTitle();
  bool readsFile(const std::string& file) const;
  void checkVideo() const;
  std::vector<std::string> possibleSideFiles() const;
  std::string sideFileName(int output) const;
  void checkOutputs() const;
  void makeWorkDir();
  void nameForClips();
  void logMpegAudio() const;
  std::vector<ChapterMark> fileChapters() const;
  void demuxParts();
  void createPartOutputs(int part);
  void keepPartResult(int part);
  int streamOutput(int part, int output) const;
  MatroskaJob planJob();
  PartTimeline timeline(int reference) const;
  int referenceVideo() const;
  void placeParts(int reference);
  const StreamKind* kindOf(int output) const;
  const char* extensionOf(int output, const StreamKind& kind) const;
  bool holdsStream(const PartResult& part, int output, const StreamKind* kind) const;
  std::string placedNames() const;
  MatroskaTrack describeTrack(int output, int reference, bool& defaultAudio) const;
  std::optional<MatroskaTrack> subtitleTrack(int output, const PartTimeline& timeline,
                                             std::span<const StreamTiming> videos);
  void placeBeside(int output, bool rests);
  std::optional<std::size_t> otherLpcmFormat(const PartResult& part, int output, const StreamKind* kind) const;
  void placePartBeside(int output, std::size_t part);
  void writeSideFile(const std::string& name, const std::vector<std::string>& pieces);
  std::vector<std::string> mkvmergeCommand(MatroskaJob job);
  bool runMkvmerge(const MatroskaJob& job);
  std::string renamed(const std::string& file, const char* extension);
  void cleanUp();

  RunContext ctx_;
  MatroskaOptions options_;
  std::string mkvmerge_;
  SourceParts parts_;
  std::vector<ClipPiece> clips_;  // a title's clips, read in place of the source's parts
  PlaylistTitle title_;
  std::string playlist_;  // empty: none read
  std::string output_, sideBase_, workDir_, unfinished_;
  std::vector<std::string> madeFolders_;  // the work folder, then the folders made for the output, innermost first
  std::vector<std::string> workFiles_;    // everything this run put into the work folder
  std::vector<std::string> sideFiles_;    // the files this run wrote beside the Matroska file
  std::vector<PartResult> results_;
  std::vector<std::size_t> placed_;  // the parts that go into the Matroska file, in order
  std::vector<int> beside_;  // outputs demuxed beside the Matroska file
  // An LPCM stream's piece in a later part whose format differs from the
  // track's: (output, part), each beside the Matroska file on its own.
  std::vector<std::pair<int, std::size_t>> besidePieces_;
  bool succeeded_ = false;
};

void MatroskaRun::prepare() {
  auto& window = ctx_.window;
  const auto found = findProgram("mkvmerge");
  if (!found) throw Error(kMkvmergeMissing);
  mkvmerge_ = *found;
  checkVideo();

  const std::string base = options_.title ? takeTitle() : takeSource();
  const std::string name = safeFileNameComponent(
      title_.found && !title_.name.empty() ? title_.name : nameLessExtension(parts_.first), kNameRoom);
  const std::string folder = withTrailingSeparator(window.editText(Edit::Workdir));
  output_ = options_.output.empty() ? folder + name + ".mkv" : options_.output;
  sideBase_ = folderPart(output_) + base;
  // The sources are opened here so that a missing one fails before anything is made.
  std::vector<SourcePiece> pieces = {{parts_.first, {}}, {parts_.second, {}}};
  for (const ClipPiece& clip : clips_) pieces.push_back(clip.piece);
  std::int64_t sources = 0;
  for (const SourcePiece& piece : pieces) {
    if (piece.path.empty()) continue;
    SourceFile source;
    if (piece.bytes)
      source.open(piece.path, piece.bytes->begin, piece.bytes->end);
    else
      source.open(piece.path);
    sources += source.size();
  }
  checkOutputs();

  // The streams can not hold more than the source, and the Matroska file
  // holds about what the streams do.
  const std::int64_t available = freeBytes(absolutePath(folderPart(output_)));
  if (available >= 0 && available < 2 * sources)
    throw Error("Not enough free space for \"" + output_ + "\": the run writes up to " + mbytes(2 * sources) +
                " (the streams, then the Matroska file), and " + mbytes(available) + " are free.");
  makeWorkDir();
}

// The source and its playlist title as the window chose them; returns the
// base of the names of files beside the Matroska file.
std::string MatroskaRun::takeSource() {
  auto& state = ctx_.state;
  auto& window = ctx_.window;
  parts_ = sourceParts(ctx_, PartNames::AnyCase);
  playlist_ = window.editText(Edit::XplFile);
  if (!playlist_.empty() && !fileExists(playlist_)) playlist_.clear();
  if (!playlist_.empty()) {
    title_ = readPlaylistTitle(playlist_, state.evoBaseName, window);
    if (!title_.found)
      window.log("The playlist does not name " + state.evoBaseName + ": no languages and no chapters are taken.");
  }
  if (title_.found) nameForClips();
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
  return safeFileNameComponent(title.name(), kNameRoom);
}

// Whether `file` is one that the run reads.
bool MatroskaRun::readsFile(const std::string& file) const {
  if (!parts_.partThatIs(file).empty()) return true;
  return std::any_of(clips_.begin(), clips_.end(), [&](const ClipPiece& clip) {
    return file == clip.piece.path || sameFile(file, clip.piece.path);
  });
}

// A Matroska file needs a video stream: says whether none is checked or
// none was found.
void MatroskaRun::checkVideo() const {
  auto& window = ctx_.window;
  bool checked = false, enabled = false;
  for (int slot = 0; slot < kVideoSlotCount; ++slot) {
    checked = checked || demuxesBox(window, videoBox(slot));
    enabled = enabled || window.boxEnabled(videoBox(slot));
  }
  if (checked) return;
  if (enabled) throw Error("No video stream is checked: a Matroska file needs one.");
  const std::string source = options_.title ? "title \"" + options_.title->title.name() + "\"" : ctx_.state.evoFileName;
  throw Error("No video stream was found in " + source + ": a Matroska file needs one.");
}

// The files that the run may write beside the Matroska file: an audio
// stream's that mkvmerge does not take (or whose kind is not known yet, the
// playlist having named it). Sub-pictures go in as PGS.
std::vector<std::string> MatroskaRun::possibleSideFiles() const {
  auto& window = ctx_.window;
  std::vector<std::string> names;
  for (int output = audioOutput(0); output < kOutputCount; ++output) {
    const int box = boxOfOutput(output);
    const StreamGroup group = outputGroup(output);
    if (!demuxesBox(window, box) || group == StreamGroup::Subpicture) continue;
    const StreamKind* kind = findKind(group, ctx_.state.slotIds(group)[static_cast<std::size_t>(outputSlot(output))]);
    if (group == StreamGroup::Audio && kind && kind->matroskaExtension) continue;
    names.push_back(sideFileName(output));
  }
  return names;
}

std::string MatroskaRun::sideFileName(int output) const {
  auto& window = ctx_.window;
  const Edit extension = outputGroup(output) == StreamGroup::Subpicture ? Edit::SubExt : Edit::AudioExt;
  return outputFileName(sideBase_, window.boxCaption(boxOfOutput(output)), window.editText(extension));
}

// Every output is checked before any work: none may be a file the run
// reads, a folder, or another output of the run.
void MatroskaRun::checkOutputs() const {
  const auto refuse = [](const std::string& file, const char* why) {
    throw Error("Cannot create file \"" + file + "\". " + why);
  };
  std::vector<std::string> outputs = possibleSideFiles();
  outputs.insert(outputs.begin(), output_);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::string& file = outputs[i];
    if (readsFile(file)) refuse(file, "It is the source being read.");
    if (!playlist_.empty() && sameOutput(file, playlist_)) refuse(file, "It is the playlist being read.");
    std::error_code ec;
    if (fs::is_directory(nativePath(file), ec)) refuse(file, "It is a folder.");
    for (std::size_t j = 0; j < i; ++j)
      if (sameOutput(file, outputs[j])) refuse(file, "It is another output of this run.");
  }
}

// The work folder is named after the Matroska file and is this run's own:
// a folder of that name already there (another run's, or streams kept
// before) gets a number after its name.
void MatroskaRun::makeWorkDir() {
  const std::string folder = absolutePath(folderPart(output_));
  std::error_code ec;
  for (fs::path missing = nativePath(folder); !fs::exists(missing, ec) && missing.has_relative_path();
       missing = missing.parent_path())
    madeFolders_.push_back(utf8Path(missing));
  fs::create_directories(nativePath(folder), ec);
  if (ec) throw Error("Cannot create folder \"" + folder + "\". " + ec.message());
  const std::string stem = withTrailingSeparator(folder) + nameLessExtension(output_) + ".streams";
  for (int number = 1;; ++number) {
    workDir_ = numbered(stem, number);
    if (fs::create_directory(nativePath(workDir_), ec)) break;
    const bool taken = !ec || ec == std::errc::file_exists;
    if (!taken || number == 1000)
      throw Error("Cannot create folder \"" + workDir_ + "\". " + (taken ? "Too many of that name." : ec.message()));
  }
  madeFolders_.insert(madeFolders_.begin(), workDir_);
  // Not the output's own name, which might be that of a work file.
  unfinished_ = withTrailingSeparator(workDir_) + "unfinished-" + fileNamePart(output_);
}

// The file names of parts, less their extension: the clips they are.
std::vector<std::string> partStems(const std::vector<std::string>& paths) {
  std::vector<std::string> stems;
  for (const std::string& path : paths) stems.push_back(nameLessExtension(path));
  return stems;
}

std::string clipsText(const TitleSpan& span) {
  const std::string clips = span.firstClip == span.lastClip
                                ? "part " + std::to_string(span.firstClip + 1)
                                : "parts " + std::to_string(span.firstClip + 1) + "-" + std::to_string(span.lastClip + 1);
  return clips + " of " + std::to_string(span.clipCount);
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

// The title's chapters inside the parts that went into the file; a disc
// title's from where each of its clips begins in the file.
std::vector<ChapterMark> MatroskaRun::fileChapters() const {
  if (options_.title) {
    std::vector<std::int64_t> starts(clips_.size(), -1);
    const PartTimeline placed = timeline(referenceVideo());
    for (std::size_t at = 0; at < placed_.size(); ++at)
      starts[placed_[at]] = placed.partStart(static_cast<int>(at)) * 100000 / 9 + clips_[placed_[at]].leadInNs;
    return titleChapters(options_.title->title, starts, ctx_.window);
  }
  std::vector<std::string> paths;
  for (const std::size_t part : placed_) paths.push_back(results_[part].source);
  const auto span = titleSpan(title_, partStems(paths));
  return span ? chaptersInSpan(title_.chapters, *span) : title_.chapters;
}

// Each part is demuxed into work files of its own: the second part's
// streams are appended by mkvmerge, each with its own delay.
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
    if (options_.title)
      passOverPieces(ctx_, pieces, demux);
    else
      passOverParts(ctx_, parts_, demux);
  } catch (...) {
    ctx_.state.videoFromEntry = false;
    throw;
  }
  ctx_.state.videoFromEntry = false;
}

void MatroskaRun::createPartOutputs(int part) {
  auto& state = ctx_.state;
  PartResult& result = results_.emplace_back();
  result.source = options_.title ? clips_[static_cast<std::size_t>(part - 1)].piece.path
                  : part == 1    ? parts_.first
                                 : parts_.second;
  for (int output = 0; output < kOutputCount; ++output) {
    const int box = boxOfOutput(output);
    if (!demuxesBox(ctx_.window, box)) continue;
    auto& name = result.files[static_cast<std::size_t>(output)];
    name = withTrailingSeparator(workDir_) + "part" + std::to_string(part) + "." + boxShortName(box);
    workFiles_.push_back(name);
    if (streamOutput(part, output) < 0) {  // a clip that lacks the track: an empty piece, a gap in the track
      OutputFile().create(name);
      continue;
    }
    const auto from = static_cast<std::size_t>(streamOutput(part, output));
    state.outputBoxes[from] = box;
    if (outputGroup(output) == StreamGroup::Audio) {
      // LPCM is written as WAV, which mkvmerge reads; other audio as it is.
      const std::string rest = name + ".rest";
      workFiles_.push_back(rest);
      state.audioConverters[static_cast<std::size_t>(outputSlot(static_cast<int>(from)))] = std::make_unique<LpcmWavOutput>(
          LpcmWavPlan{name, name, rest, ctx_.window.boxCaption(box), false}, ctx_.window);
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
      ctx_.window.log(ctx_.window.boxCaption(videoBox(slot)) + ": " + std::to_string(left) +
                      " bytes before the first sequence header in " + fileNamePart(result.source) +
                      " are left out: no picture there can be decoded.");
  std::copy_n(state.videoIds.begin(), 16, result.videoIds.begin());
  std::copy_n(state.audioIds.begin(), 16, result.audioIds.begin());
  result.timings = state.timings;
  result.mpegAudioStreams = state.mpegAudioStreams;
  // A title's track is whichever stream of the clip plays it.
  for (int output = 0; output < audioOutput(kAudioSlotCount); ++output) {
    const int from = streamOutput(part, output);
    if (from == output) continue;
    auto& ids = outputGroup(output) == StreamGroup::Video ? result.videoIds : result.audioIds;
    if (from < 0) {  // the clip lacks the track
      ids[static_cast<std::size_t>(outputSlot(output))] = -1;
      continue;
    }
    const auto& stateIds = outputGroup(output) == StreamGroup::Video ? state.videoIds : state.audioIds;
    ids[static_cast<std::size_t>(outputSlot(output))] = stateIds[static_cast<std::size_t>(outputSlot(from))];
    result.timings[static_cast<std::size_t>(output)] = state.timings[static_cast<std::size_t>(from)];
  }
}

// The output of the part's own stream that feeds `output`: the same but in
// a title, whose clips may each give a track another stream.
int MatroskaRun::streamOutput(int part, int output) const {
  return options_.title ? clips_[static_cast<std::size_t>(part - 1)].streamOutput[static_cast<std::size_t>(output)]
                        : output;
}

// MPEG audio has no box, so nothing else would tell the user that it is
// missing from the file.
void MatroskaRun::logMpegAudio() const {
  std::uint16_t met = 0;
  for (const PartResult& part : results_) met |= part.mpegAudioStreams;
  for (int n = 0; n < 16; ++n)
    if (met & (1u << n))
      ctx_.window.log("MPEG audio stream 0x" + hex8(static_cast<std::uint32_t>(0xC0 + n)).substr(6) +
                      " is not taken into the Matroska file: Kestrix does not demux MPEG audio.");
}

std::string MatroskaRun::renamed(const std::string& file, const char* extension) {
  const std::string to = file + extension;
  fs::rename(nativePath(file), nativePath(to));
  workFiles_.push_back(to);
  return to;
}

// The first checked video output with time stamps, in the earliest part
// that has one: the clock that every track's delay is measured against.
int MatroskaRun::referenceVideo() const {
  for (const PartResult& part : results_)
    for (int output = videoOutput(0); output < videoOutput(kVideoSlotCount); ++output)
      if (!part.files[output].empty() && idOf(part, output) >= 0 && part.timings[output].stamped) return output;
  throw Error("The source holds no video stream with time stamps: a Matroska file needs one.");
}

// The parts that go into the file are those with the reference video: a
// part without it can not be placed on the file's clock, so it is named and
// the run goes on with the others.
void MatroskaRun::placeParts(int reference) {
  for (std::size_t part = 0; part < results_.size(); ++part) {
    const PartResult& result = results_[part];
    if (result.timings[reference].stamped) {
      placed_.push_back(part);
      continue;
    }
    bool holdsAny = false;
    for (int output = 0; output < kOutputCount; ++output)
      holdsAny = holdsAny || (!result.files[output].empty() && idOf(result, output) >= 0);
    ctx_.window.log(fileNamePart(result.source) +
                    (holdsAny ? " holds no " + ctx_.window.boxCaption(boxOfOutput(reference)) + " with time stamps"
                              : " holds none of the checked streams") +
                    ": it is left out.");
  }
}

// The kind of an output's stream in the first part that holds one; nullptr
// when no part does.
const StreamKind* MatroskaRun::kindOf(int output) const {
  for (const PartResult& part : results_)
    if (const std::int32_t id = idOf(part, output); id >= 0) return findKind(outputGroup(output), id);
  return nullptr;
}

// What tells mkvmerge the format of an output's work files, or nullptr
// where mkvmerge can not read them: LPCM goes in as WAV when the first part
// that holds it was converted.
const char* MatroskaRun::extensionOf(int output, const StreamKind& kind) const {
  if (kind.group != StreamGroup::Audio || kind.audioType != AudioType::Lpcm) return kind.matroskaExtension;
  const auto slot = static_cast<std::size_t>(outputSlot(output));
  for (const PartResult& part : results_)
    if (idOf(part, output) >= 0) return part.wavFormats[slot] ? ".wav" : nullptr;
  return nullptr;
}

// Whether a part holds the output's stream as `kind`, with time stamps; an
// LPCM stream as WAV of the format the first part that holds it has.
bool MatroskaRun::holdsStream(const PartResult& part, int output, const StreamKind* kind) const {
  const std::int32_t id = idOf(part, output);
  if (id < 0 || findKind(outputGroup(output), id) != kind || !part.timings[output].stamped) return false;
  if (outputGroup(output) != StreamGroup::Audio) return true;
  const auto slot = static_cast<std::size_t>(outputSlot(output));
  for (const PartResult& first : results_)
    if (idOf(first, output) >= 0) return part.wavFormats[slot] == first.wavFormats[slot];
  return true;
}

// A part whose LPCM stream is there, stamped, but in another format than
// the track's (a WAV can not change format): the index of the part that
// set the track's format, else nullopt.
std::optional<std::size_t> MatroskaRun::otherLpcmFormat(const PartResult& part, int output,
                                                        const StreamKind* kind) const {
  const std::int32_t id = idOf(part, output);
  if (!kind || kind->audioType != AudioType::Lpcm || id < 0 || findKind(outputGroup(output), id) != kind ||
      !part.timings[output].stamped)
    return std::nullopt;
  const auto slot = static_cast<std::size_t>(outputSlot(output));
  for (std::size_t first = 0; first < results_.size(); ++first)
    if (idOf(results_[first], output) >= 0)
      return results_[first].wavFormats[slot] != part.wavFormats[slot] ? std::optional(first) : std::nullopt;
  return std::nullopt;
}

MatroskaJob MatroskaRun::planJob() {
  const int reference = referenceVideo();
  placeParts(reference);
  std::vector<StreamTiming> videos;
  for (const std::size_t part : placed_) videos.push_back(results_[part].timings[reference]);
  const PartTimeline timeline(videos);

  MatroskaJob job;
  job.output = unfinished_;
  if (title_.found) job.title = title_.name;
  bool defaultAudio = false;
  for (int output = 0; output < kOutputCount; ++output) {
    if (results_[0].files[output].empty()) continue;  // every part has a work file for each checked box
    if (outputGroup(output) == StreamGroup::Subpicture) {
      if (auto track = subtitleTrack(output, timeline, videos)) job.tracks.push_back(std::move(*track));
      continue;
    }
    const StreamKind* kind = kindOf(output);
    const char* extension = kind ? extensionOf(output, *kind) : nullptr;
    if (kind && !extension) {
      beside_.push_back(output);
      continue;
    }
    const std::string caption = ctx_.window.boxCaption(boxOfOutput(output));
    std::vector<bool> holds;
    for (const std::size_t part : placed_) holds.push_back(kind && holdsStream(results_[part], output, kind));
    if (std::find(holds.begin(), holds.end(), true) == holds.end()) {
      ctx_.window.log(caption + " holds no stream with time stamps in " + placedNames() + "; left out.");
      continue;
    }
    MatroskaTrack track = describeTrack(output, reference, defaultAudio);
    PartTimeline::Track clock(timeline, outputGroup(output) == StreamGroup::Video);
    for (std::size_t at = 0; at < placed_.size(); ++at) {
      const PartResult& result = results_[placed_[at]];
      const std::string part = fileNamePart(result.source);
      if (!holds[at]) {
        if (otherLpcmFormat(result, output, kind))
          besidePieces_.emplace_back(output, placed_[at]);
        else
          ctx_.window.log(caption + " is not in " + part + ": the track has nothing for that part.");
        continue;
      }
      const std::int64_t sync = clock.syncMs(static_cast<int>(at), result.timings[output]);
      track.pieces.push_back({renamed(result.files[output], extension), sync});
      ctx_.window.log(caption + ": delay " + signedMs(sync) + (placed_[at] > 0 ? " in " + part : ""));
    }
    job.tracks.push_back(std::move(track));
  }
  return job;
}

// The parts placed on the file's clock by the reference video.
PartTimeline MatroskaRun::timeline(int reference) const {
  std::vector<StreamTiming> videos;
  for (const std::size_t part : placed_) videos.push_back(results_[part].timings[reference]);
  return PartTimeline(videos);
}

// The placed parts' file names, for a line about all of them.
std::string MatroskaRun::placedNames() const {
  std::string names;
  for (const std::size_t part : placed_)
    names += (names.empty() ? "" : " or ") + fileNamePart(results_[part].source);
  return names;
}

// A track's name, language and default flag: the first video that is the
// reference and the first audio track are the defaults.
MatroskaTrack MatroskaRun::describeTrack(int output, int reference, bool& defaultAudio) const {
  MatroskaTrack track;
  track.name = ctx_.window.boxCaption(boxOfOutput(output));
  if (outputGroup(output) == StreamGroup::Video) {
    track.isDefault = output == reference;
    return track;
  }
  const auto slot = static_cast<std::size_t>(outputSlot(output));
  track.language = title_.audioLanguages[slot];
  track.flags = title_.audioFlags[slot];
  if (!title_.audioDescriptions[slot].empty()) track.name = title_.audioDescriptions[slot];
  track.isDefault = !defaultAudio;
  defaultAudio = true;
  return track;
}

// A sub-picture stream as one PGS file of all parts: each caption placed on
// the file's clock as the other tracks' packets are, relative to its part's
// video, so the file needs no sync and no appending. A stream with no
// caption that decodes is left out.
std::optional<MatroskaTrack> MatroskaRun::subtitleTrack(int output, const PartTimeline& timeline,
                                                        std::span<const StreamTiming> videos) {
  auto& window = ctx_.window;
  const std::string caption = window.boxCaption(boxOfOutput(output));
  const std::string file = results_[0].files[output] + ".sup";
  workFiles_.push_back(file);
  window.slog("Converting " + caption + " to PGS", 1);
  PgsConversion conversion(file, caption, window);
  try {
    for (std::size_t at = 0; at < placed_.size(); ++at) {
      const std::string& piece = results_[placed_[at]].files[output];
      if (piece.empty()) continue;
      const auto videoStart = static_cast<std::int64_t>(videos[at].startPts & 0xFFFFFFFF);
      conversion.add(piece, timeline.partStart(static_cast<int>(at)) - videoStart);
    }
    if (conversion.captions() == 0) {
      conversion.discard();
      window.log(caption + " holds no sub-picture that can be decoded; left out.");
      return std::nullopt;
    }
    conversion.finish();
  } catch (...) {
    conversion.discard();
    throw;
  }
  const auto slot = static_cast<std::size_t>(outputSlot(output));
  MatroskaTrack track;
  track.pieces.push_back({file, 0});
  track.language = title_.subtitleLanguages[slot];
  track.flags = title_.subtitleFlags[slot];
  track.name = title_.subtitleDescriptions[slot].empty() ? caption : title_.subtitleDescriptions[slot];
  window.log(caption + ": " + std::to_string(conversion.captions()) + " captions as PGS");
  return track;
}

// What mkvmerge can not read goes beside the Matroska file, named as Demux
// names it, both parts in one file: LPCM that could not be converted from
// its start, and (`rests`) what an LPCM stream left raw after a packet that
// could not be converted.
void MatroskaRun::placeBeside(int output, bool rests) {
  auto& window = ctx_.window;
  const std::string name = sideFileName(output);
  std::vector<std::string> pieces;
  for (const auto& part : results_) {
    const std::string& file = rests ? part.rests[static_cast<std::size_t>(outputSlot(output))] : part.files[output];
    if (!file.empty()) pieces.push_back(file);
  }
  writeSideFile(name, pieces);
  window.log(window.boxCaption(boxOfOutput(output)) +
             (rests ? ": what could not be converted is demuxed to " : " is not taken into the Matroska file: demuxed to ") +
             name);
}

// The piece of an LPCM track that a later part holds in another format
// goes beside the Matroska file as that part's own file: a WAV when it was
// converted, else raw. Named after the track and the part.
void MatroskaRun::placePartBeside(int output, std::size_t part) {
  auto& window = ctx_.window;
  const PartResult& result = results_[part];
  const auto slot = static_cast<std::size_t>(outputSlot(output));
  const std::optional<LpcmFormat>& format = result.wavFormats[slot];
  const std::string caption = window.boxCaption(boxOfOutput(output));
  const std::string name =
      outputFileName(sideBase_, caption + "." + nameLessExtension(result.source),
                     format ? std::string("wav") : window.editText(Edit::AudioExt));
  if (readsFile(name)) throw Error("Cannot create file \"" + name + "\". It is the source being read.");
  if (sameOutput(name, output_)) throw Error("Cannot create file \"" + name + "\". It is another output of this run.");
  writeSideFile(name, {result.files[static_cast<std::size_t>(output)]});
  const auto formatText = [](const std::optional<LpcmFormat>& f) {
    return f ? lpcmFormatText(*f) : std::string("not convertible from its start");
  };
  std::optional<LpcmFormat> trackFormat;
  for (const PartResult& first : results_)
    if (idOf(first, output) >= 0) {
      trackFormat = first.wavFormats[slot];
      break;
    }
  window.log(caption + " in " + fileNamePart(result.source) + " is " + formatText(format) + ", where the track is " +
             formatText(trackFormat) + ": that part is demuxed beside the Matroska file to " + name);
}

// Joins `pieces` into the side file `name`, which the run removes again
// unless it succeeds.
void MatroskaRun::writeSideFile(const std::string& name, const std::vector<std::string>& pieces) {
  OutputFile target;
  sideFiles_.push_back(name);
  target.create(name);
  std::vector<std::uint8_t> block(kReadBufferSize);
  for (const std::string& file : pieces) {
    SourceFile piece;
    piece.open(file);
    while (const std::size_t got = piece.read(block.data(), block.size())) target.write(block.data(), got);
  }
  target.close();
}

// mkvmerge reads its options from a file, so that no value (a title that
// begins with "@", a path) is ever read as an option.
std::vector<std::string> MatroskaRun::mkvmergeCommand(MatroskaJob job) {
  if (readAsMkvmergeOption(job.title)) {
    ctx_.window.log("The title \"" + job.title +
                    "\" would be read by mkvmerge as an option of its own; the file gets no title.");
    job.title.clear();
  }
  const std::string optionFile = withTrailingSeparator(workDir_) + "mkvmerge-options.json";
  const std::string text = mkvmergeOptionFile(job);
  workFiles_.push_back(optionFile);
  OutputFile file;
  file.create(optionFile);
  file.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  file.close();
  return {mkvmerge_, "@" + optionFile};
}

bool MatroskaRun::runMkvmerge(const MatroskaJob& job) {
  auto& state = ctx_.state;
  auto& window = ctx_.window;
  window.slog("Muxing " + fileNamePart(output_), 0);
  state.cancelRequested = false;
  state.askBeforeCancel = true;
  window.setButtonEnabled(Button::Cancel, true);
  workFiles_.push_back(unfinished_);
  ChildProcess child(mkvmergeCommand(job));
  std::vector<std::string> lines, errors;
  bool running = true;
  // Polled, not waited for: a child that closed its output may run on, and
  // Cancel must still end it.
  while (running && !state.cancelRequested) {
    lines.clear();
    running = child.readLines(lines, 100);
    for (const auto& line : lines) {
      const MkvmergeLine parsed = parseMkvmergeLine(line);
      switch (parsed.kind) {
        case MkvmergeLine::Kind::Progress: window.slog("Muxing: " + std::to_string(parsed.percent) + "%", 1); break;
        case MkvmergeLine::Kind::Warning: window.log("mkvmerge warning: " + parsed.text); break;
        case MkvmergeLine::Kind::Error: errors.push_back(parsed.text); break;
        case MkvmergeLine::Kind::Other: break;
      }
    }
    window.processEvents();
  }
  if (state.cancelRequested) child.kill();
  const int status = child.wait();
  window.processEvents();  // a Ctrl-C reaches mkvmerge too; it is a cancel, not a failure
  window.setButtonEnabled(Button::Cancel, false);
  if (state.cancelRequested) return false;
  if (status == 0 || status == 1) {
    if (!fileExists(unfinished_))
      throw Error("Cannot create file \"" + output_ + "\". mkvmerge reported success but wrote no file.");
    if (status == 1) window.log("mkvmerge finished with warnings; the Matroska file is kept.");
    std::error_code ec;
    fs::rename(nativePath(unfinished_), nativePath(output_), ec);
    if (ec) throw Error("Cannot create file \"" + output_ + "\". " + ec.message());
    return true;
  }
  std::string why;
  for (const auto& e : errors) why += (why.empty() ? "" : " ") + e;
  if (why.empty()) why = status < 0 ? "it was ended by a signal" : "exit status " + std::to_string(status);
  throw Error("mkvmerge could not make \"" + output_ + "\": " + why);
}

// Removes what this run wrote, except, after success, the Matroska file,
// the files beside it and, when they are to be kept, the streams; then the
// folders it made, as far as they are left empty.
void MatroskaRun::cleanUp() {
  std::error_code ignored;
  fs::remove(nativePath(unfinished_), ignored);
  if (!succeeded_)
    for (const auto& file : sideFiles_) fs::remove(nativePath(file), ignored);
  if (succeeded_ && options_.keepStreams) {
    ctx_.window.log("The demuxed streams are kept in " + workDir_);
    return;
  }
  for (const auto& file : workFiles_) fs::remove(nativePath(file), ignored);
  for (const auto& folder : madeFolders_) fs::remove(nativePath(folder), ignored);  // only when empty
}

void MatroskaRun::run() {
  auto& state = ctx_.state;
  auto& window = ctx_.window;
  window.setButtonEnabled(Button::Mkv, false);
  window.showPage(kStatusPage);
  state.frameCounts = {};
  try {
    prepare();
    demuxParts();
    bool complete = !state.cancelRequested;
    if (complete) {
      MatroskaJob job = planJob();
      logMpegAudio();
      for (int output : beside_) placeBeside(output, false);
      for (const auto& [output, part] : besidePieces_) placePartBeside(output, part);
      for (int slot = 0; slot < kAudioSlotCount; ++slot) {
        const auto restOf = [slot](const PartResult& p) { return !p.rests[static_cast<std::size_t>(slot)].empty(); };
        if (std::any_of(results_.begin(), results_.end(), restOf)) placeBeside(audioOutput(slot), true);
      }
      const std::vector<ChapterMark> chapters = fileChapters();
      if (title_.found && !chapters.empty()) {
        job.chapters = withTrailingSeparator(workDir_) + "chapters.xml";
        workFiles_.push_back(job.chapters);
        writeChapterFile(job.chapters, chapters);
        window.log(std::to_string(chapters.size()) + " chapters from the playlist");
      }
      complete = runMkvmerge(job);
    }
    succeeded_ = complete;
    window.log(complete ? "Created " + output_ : "Cancelled: no Matroska file was made.");
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
  logRunDone(window);
  window.setButtonEnabled(Button::Mkv, true);
}

}  // namespace

bool mkvmergeAvailable() { return findProgram("mkvmerge").has_value(); }

void runMatroska(RunContext ctx, const MatroskaOptions& options) { MatroskaRun(ctx, options).run(); }

}  // namespace kx
