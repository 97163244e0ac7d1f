// kestrix-cli: the runs of the Kestrix window, driven from the command line.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_window.h"
#include "cli/console.h"
#include "disc/disc_folder.h"
#include "disc/title_json.h"
#include "disc/title_listing.h"
#include "disc/title_pick.h"
#include "playlist/chapter_file.h"
#include "playlist/playlist_reader.h"
#include "playlist/playlist_title.h"
#include "runs/demux_run.h"
#include "runs/matroska_batch.h"
#include "runs/matroska_run.h"
#include "runs/matroska_title.h"
#include "runs/rebuild_run.h"
#include "scan/read_evo_run.h"
#include "subtitles/pgs_conversion.h"
#include "model/boxes.h"
#include "base/error.h"
#include "base/files.h"
#include "base/output_refusal.h"
#include "model/source_selection.h"
#include "base/paths.h"

namespace kx::cli {
namespace {

// A text field whose option was not given is left as the window has it, while the five check
// options are written either way. The runs get the window through their context and not these
// options, so this comes before them.
void applyOptionsPage(const CliOptions& o, CliWindow& w) {
  w.setOption(OptionBox::Continue, o.continueSecond);
  w.setOption(OptionBox::FastCheck, o.fastCheck);
  w.setOption(OptionBox::CountFrames, o.countFrames);
  w.setOption(OptionBox::Details, o.details);
  w.setOption(OptionBox::LpcmAsWav, o.lpcmAsWav);
  if (o.outputDir) w.setEditText(Edit::Workdir, *o.outputDir);
  if (o.videoExt) w.setEditText(Edit::VideoExt, *o.videoExt);
  if (o.audioExt) w.setEditText(Edit::AudioExt, *o.audioExt);
  if (o.subExt) w.setEditText(Edit::SubExt, *o.subExt);
}

// What a user's clicks on the boxes would do: only enabled boxes can be clicked.
void applyBoxClicks(const CliOptions& o, CliWindow& w) {
  // Asking to check a disabled box is reported on standard error and the run goes on; asking to
  // uncheck one changes nothing and says nothing.
  const auto click = [&](int box, bool checked) {
    if (w.boxEnabled(box))
      w.setBoxChecked(box, checked);
    else if (checked)
      std::cerr << "kestrix-cli: " << boxShortName(box) << " holds no stream; left unchecked\n";
  };
  // An --only list first clears each enabled box, then checks the boxes it names, so what the scan
  // or playlist had checked no longer counts.
  if (o.only) {
    for (int box = 0; box < kBoxCount; ++box)
      if (w.boxChecked(box) && w.boxEnabled(box)) w.setBoxChecked(box, false);
    for (int box : *o.only) click(box, true);
  }
  // Skips come after --only and so win: with only 1,3 and skip 3, box 1 alone ends up checked.
  for (int box : o.skip) click(box, false);
}

// Why no stream is to be written, in words that say what is true: the user
// unchecked them all, the playlist named none for the source, or the scan
// found none.
Error nothingToWrite(const CliOptions& o, RunContext ctx, const std::string& what) {
  const std::string so = ", so there is nothing to " + what + ".";
  // One enabled box proves that there are streams. Callers come here only after anyBoxDemuxed said
  // no, so what is lacking is the check mark.
  for (int box = 0; box < kBoxCount; ++box)
    if (ctx.window.boxEnabled(box)) return Error("No stream is checked" + so);
  if (o.playlist) return Error("The playlist names no stream for " + ctx.state.evoBaseName + so);
  // With an error code file_size does not throw. A file whose size can't be read falls through to
  // the last message instead of being called empty.
  std::error_code ec;
  const std::string name = "\"" + ctx.state.evoFileName + "\"";
  if (std::filesystem::file_size(o.input, ec) == 0 && !ec) return Error(name + " is empty" + so);
  return Error("No stream was found in " + name + so);
}

// The path goes into the edit field first, because sourcePathChanged is handed only the context
// and no path.
void chooseSource(RunContext ctx, const std::string& path) {
  ctx.window.setEditText(Edit::EvoFile, path);
  sourcePathChanged(ctx);
}

void choosePlaylist(RunContext ctx, const std::string& path) {
  ctx.window.setEditText(Edit::XplFile, path);
  playlistPathChanged(ctx);
}

// Disabled boxes are left out, so a source without streams prints nothing.
void printBoxes(const CliWindow& w) {
  for (int box = 0; box < kBoxCount; ++box)
    if (w.boxEnabled(box))
      std::cout << boxShortName(box) << (w.boxChecked(box) ? " checked " : " unchecked ") << w.boxCaption(box) << '\n';
}

// The title is looked up by the source name in the program state, so the source must be settled
// before this call. Both refusals come before the write, so neither leaves a chapter file behind.
void writeTitleChapters(RunContext ctx, const std::string& playlist, const std::string& path) {
  const PlaylistTitle title = readPlaylistTitle(playlist, ctx.state.evoBaseName, ctx.window);
  if (!title.found)
    throw Error("The playlist \"" + playlist + "\" names no title for the source, so it gives no chapters.");
  if (title.chaptersRefused)
    throw Error("The playlist \"" + playlist +
                "\" counts its times at a timeBase that is neither 60fps nor 50fps, "
                "so it gives no chapters.");
  writeChapterFile(path, title.chapters);
  ctx.window.log(std::to_string(title.chapters.size()) + " chapters written to " + path);
}

// INPUT's name with ".pgs.sup" in place of its extension.
std::string pgsOutputFor(const std::string& input) {
  // If the extension of "a.sup" comes back as ".sup", 5 - 4 = 1 character is kept and the result
  // is "a.pgs.sup".
  const std::string extension = extensionPart(input);
  return input.substr(0, input.size() - extension.size()) + ".pgs.sup";
}

void convertToPgs(const CliOptions& o, CliWindow& w) {
  const std::string output = o.output.value_or(pgsOutputFor(o.input));
  // A path that ends in a separator has no file name part, so it is turned down here before any
  // conversion starts.
  if (fileNamePart(output).empty()) throw Error("Cannot create file \"" + output + "\". It names a folder.");
  // This must come before the conversion: an --output that names INPUT itself would otherwise
  // overwrite the file while it is being read.
  refuseOutputs({&output, 1}, std::vector<ReadFile>{{o.input, "It is the file being converted."}});
  convertRecordFile(o.input, output, w, o.videoSize.value_or(kHdPicture));
  logRunDone(w);
}

// With --json standard output carries the JSON alone, so the reader's
// notes go to standard error.
class StandardErrorLog : public LogSink {
 public:
  void log(std::string_view text) override { std::cerr << "kestrix-cli: " << text << '\n'; }
};

MediaTime minLength(const CliOptions& o) { return MediaTime::fromSeconds(o.minLengthSeconds); }

// The listing's words for the options that pick titles.
const PickWords kPickWords{" (--title first)", ": what --title all takes"};

// The titles --title names; "all" that takes none names --min-length.
std::vector<const DiscTitle*> pickListedTitles(const Disc& disc, std::string_view list, MediaTime minLength) {
  try {
    return pickTitles(disc, list, minLength);
  } catch (const NoTitleTakenByAll& e) {
    throw Error(std::string(e.what()) + " (--min-length)");
  }
}

void listTitles(const CliOptions& o, CliWindow& w) {
  StandardErrorLog notes;
  // The two sinks are of different classes, so the cast gives the conditional a common type, a
  // reference to their base LogSink.
  LogSink& log = o.json ? static_cast<LogSink&>(notes) : w;
  const Disc disc = openDisc(o.input, o.playlistNumber, log);
  if (o.json) {
    std::cout << titlesJson(disc, minLength(o));
    return;
  }
  for (const std::string& line : titleListing(disc, minLength(o), kPickWords)) w.log(line);
}

// Several titles, each its own file in the output folder.
void makeTitleFiles(const CliOptions& o, RunContext ctx, CliWindow& w, const Disc& disc,
                    const std::vector<const DiscTitle*>& titles) {
  // Reached only with --title set, which the message relies on. "all" comes here even when it
  // takes a single title, so --output is refused then too.
  if (o.output)
    throw UsageError("--output names one file, and --title " + *o.title + " makes " + std::to_string(titles.size()) +
                     " titles: --output-dir says where their files go");
  MatroskaBatch batch;
  batch.playlist = disc.location.playlist;
  for (const DiscTitle* title : titles) batch.titles.push_back(*title);
  batch.outputFolder = o.outputDir.value_or("");
  batch.keepStreams = o.keepStreams;
  // The callback shows a title's tracks and then clicks, so --only and --skip apply to each title
  // afresh. The order matters, as a click works only on a box that is already enabled. It holds o
  // and w by reference and must not be used after this function returns.
  batch.chooseTracks = [&o, &w](RunContext c, const DiscTitle& title) {
    showTitleTracks(c, title);
    applyBoxClicks(o, w);
  };
  runMatroskaBatch(ctx, batch);
}

// `mkv DISC --title T`: the title's tracks as the boxes, then the Matroska
// run over its clips. Without a title the titles are listed to choose from.
void makeTitleFile(const CliOptions& o, RunContext ctx, CliWindow& w) {
  if (o.playlist)
    throw UsageError("--xpl does not apply to a disc: its playlist is read already (--playlist NNN picks another)");
  const Disc disc = openDisc(o.input, o.playlistNumber, w);
  // The listing is logged before the throw, so the user reads the choices above the error; the
  // command still ends with status 2.
  if (!o.title) {
    for (const std::string& line : titleListing(disc, kDefaultMinLength, kPickWords)) w.log(line);
    throw UsageError("choose the title to make with --title N (its number), --title ID or --title main");
  }
  const std::vector<const DiscTitle*> titles = pickListedTitles(disc, *o.title, minLength(o));
  // "all" takes the batch path whatever number of titles it finds, so its handling doesn't change
  // with the disc. A list such as "1,3" that yields two titles goes there as well.
  if (*o.title == "all" || titles.size() > 1) {
    if (!mkvmergeAvailable()) throw Error(kMkvmergeMissing);
    applyOptionsPage(o, w);
    makeTitleFiles(o, ctx, w, disc, titles);
    return;
  }
  // Relies on pickListedTitles giving at least one title, since front() of an empty vector is
  // undefined.
  const DiscTitle& title = *titles.front();
  checkTitle(title);
  if (!mkvmergeAvailable()) throw Error(kMkvmergeMissing);
  applyOptionsPage(o, w);
  // The tracks must be shown before the clicks, which need enabled boxes, and the check for a
  // checked track must follow the clicks, which may have unchecked the last one.
  showTitleTracks(ctx, title);
  applyBoxClicks(o, w);
  requireCheckedTrack(w);
  runMatroska(ctx, {o.output.value_or(""), o.keepStreams, MatroskaTitle{disc.location.playlist, title}});
}

// Returns false when Ctrl-C, seen after Read EVO or Read XPL, stopped the
// run before it went on.
bool runCommand(const CliOptions& o, RunContext ctx, CliWindow& w) {
  switch (o.command) {
    case Command::Scan:
    case Command::Demux:
    case Command::Rebuild:
    case Command::Mkv:
      // Only mkv takes a disc here; it leaves the EVO path below altogether and reads its playlist
      // in makeTitleFile.
      if (o.command == Command::Mkv && isDiscPath(o.input)) {
        makeTitleFile(o, ctx, w);
        break;
      }
      if (o.title || o.playlistNumber)
        throw UsageError(std::string(o.title ? "--title" : "--playlist") + " picks a title of a disc, and \"" +
                         o.input + "\" is no disc folder or playlist");
      // Checked before the scan, which would be wasted without it.
      if (o.command == Command::Mkv && !mkvmergeAvailable()) throw Error(kMkvmergeMissing);
      applyOptionsPage(o, w);
      chooseSource(ctx, o.input);
      runReadEvo(ctx);
      // A scan ends before the box clicks, so the boxes printed afterwards are as Read EVO left
      // them.
      if (o.command == Command::Scan) break;
      // This asks the console and not w.cancelled(), which is set only when events are processed:
      // a Ctrl-C after the pass last did so would be missed, and the next pass would start.
      if (Console::interrupted()) return false;
      if (o.playlist) {
        choosePlaylist(ctx, *o.playlist);
        runReadXpl(ctx);
        if (Console::interrupted()) return false;
      }
      // The clicks wait for both reads, because Read XPL can disable boxes that the scan enabled.
      applyBoxClicks(o, w);
      if (o.command == Command::Rebuild) {
        runRebuild(ctx);
      } else if (o.command == Command::Mkv) {
        if (!anyBoxDemuxed(w)) throw nothingToWrite(o, ctx, "put into a Matroska file");
        // The empty last member means no disc title: the run works on the source chosen above.
        runMatroska(ctx, {o.output.value_or(""), o.keepStreams, {}});
      } else if (anyBoxDemuxed(w)) {
        runDemux(ctx);
      } else {
        // As the window's disabled Demux button with no box checked; boxes
        // left checked but disabled by Read XPL write nothing either.
        throw nothingToWrite(o, ctx, "demux");
      }
      break;
    case Command::Pgs: convertToPgs(o, w); break;
    case Command::Xpl:
      // The chapter file is checked against the playlist and the source before either is read, so
      // a clash ends the command before any work is done.
      if (o.chapters) {
        std::vector<ReadFile> reads = {{o.input, "It is the playlist being read."}};
        if (o.source) reads.push_back({*o.source, "It is the source being read."});
        refuseOutputs({&*o.chapters, 1}, reads);
      }
      if (o.source) chooseSource(ctx, *o.source);
      choosePlaylist(ctx, o.input);
      runReadXpl(ctx);
      if (o.chapters) writeTitleChapters(ctx, o.input, *o.chapters);
      break;
    case Command::Titles: listTitles(o, w); break;
    default: break;
  }
  return true;
}

// Turns the outcome into the exit status: 2 for a usage error, 1 for another failure, 0 for
// success, or the status of the interruption. The console is created first, so it catches signals
// from the start and outlives the window that refers to it.
int run(const std::vector<std::string>& args) {
  Console console;
  CliOptions options;
  try {
    options = parseOptions(args);
  } catch (const UsageError& e) {
    std::cerr << "kestrix-cli: " << e.what() << "\nTry 'kestrix-cli --help'.\n";
    return 2;
  }
  if (options.command == Command::Help) {
    std::cout << helpText();
    return 0;
  }
  if (options.command == Command::Version) {
    std::cout << "kestrix-cli " << KESTRIX_VERSION << '\n';
    return 0;
  }

  ProgramState state;
  CliWindow window(state, console);
  RunContext ctx{state, window};
  // Becomes false when Ctrl-C was seen between two passes. Ctrl-C during a demux sets
  // window.cancelled() instead, and both give 130; one that comes after the last events were
  // processed leaves a finished run at 0.
  bool wentOn = true;
  try {
    wentOn = runCommand(options, ctx, window);
  } catch (const UsageError& e) {
    // Standard output is buffered, so it is flushed first to keep the log lines ahead of the error
    // on a terminal.
    std::cout.flush();
    std::cerr << "kestrix-cli: " << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "kestrix-cli: " << e.what() << '\n';
    return 1;
  }
  // Skipped when the command threw, but still printed after a cancelled run.
  if (options.showBoxes) printBoxes(window);
  if (options.showTree)
    for (const auto& line : window.treeLines()) std::cout << line << '\n';
  if (options.showMemo)
    for (const auto& line : window.memo) std::cout << line << '\n';
  std::cout.flush();
  // A run that finished before Ctrl-C took effect exits as it finished.
  return window.cancelled() || !wentOn ? Console::interruptStatus() : 0;
}

}  // namespace
}  // namespace kx::cli

int main(int argc, char** argv) {
  // Has to come before the first output, since the effect of a later call is up to the
  // implementation. From here on std::cout keeps its own buffer, which is why run() flushes it
  // explicitly.
  std::ios::sync_with_stdio(false);
  return kx::cli::run(kx::cli::commandLineArguments(argc, argv));
}
