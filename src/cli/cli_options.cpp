#include "cli/cli_options.h"

#include <algorithm>
#include <map>
#include <utility>

#include "model/boxes.h"

namespace kx::cli {

namespace {

const std::map<std::string, Command> kCommands = {
    {"scan", Command::Scan}, {"demux", Command::Demux}, {"rebuild", Command::Rebuild}, {"xpl", Command::Xpl}, {"mkv", Command::Mkv}, {"pgs", Command::Pgs},
    {"titles", Command::Titles}};

std::vector<int> parseBoxList(const std::string& list) {
  std::vector<int> boxes;
  std::size_t from = 0;
  while (from <= list.size()) {
    const std::size_t comma = std::min(list.find(',', from), list.size());
    const std::string name = list.substr(from, comma - from);
    const auto box = boxFromShortName(name);
    if (!box) throw UsageError("unknown box name '" + name + "' (see --boxes for the names)");
    boxes.push_back(*box);
    from = comma + 1;
  }
  return boxes;
}

// "NNN" of VPLST<NNN>.XPL: one to three digits.
int parsePlaylistNumber(const std::string& text) {
  const bool digits = !text.empty() && text.size() <= 3 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) throw UsageError("--playlist takes the number of VPLSTnnn.XPL, 0 to 999, not '" + text + "'");
  return std::stoi(text);
}

void takeInput(CliOptions& o, const std::string& arg) {
  if (!o.input.empty()) throw UsageError("more than one input file given");
  o.input = arg;
}

}  // namespace

CliOptions parseOptions(const std::vector<std::string>& args) {
  CliOptions o;
  if (args.empty()) throw UsageError("no command given");
  std::size_t i = 0;
  const std::string& first = args[i++];
  if (first == "--help" || first == "-h" || first == "help") return o;
  if (first == "--version") {
    o.command = Command::Version;
    return o;
  }
  const auto command = kCommands.find(first);
  if (command == kCommands.end()) throw UsageError("unknown command '" + first + "'");
  o.command = command->second;

  // "--name=value" carries its value; "--name value" has it in the next argument.
  std::optional<std::string> attached;
  const auto value = [&](const std::string& option) -> std::string {
    if (attached) return *std::exchange(attached, std::nullopt);
    if (i >= args.size()) throw UsageError(option + " needs a value");
    return args[i++];
  };
  const auto flag = [&](std::initializer_list<Command> allowed, const std::string& option) {
    for (Command c : allowed)
      if (c == o.command) return;
    throw UsageError(option + " does not apply to '" + first + "'");
  };
  const auto scanning = {Command::Scan, Command::Demux, Command::Rebuild, Command::Mkv};
  const auto writing = {Command::Demux, Command::Rebuild, Command::Mkv};

  bool optionsEnded = false;  // after "--" every argument is a file
  while (i < args.size()) {
    std::string arg = args[i++];
    if (!optionsEnded && arg.starts_with("--")) {
      if (arg == "--") {
        optionsEnded = true;
        continue;
      }
      if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
        attached = arg.substr(equals + 1);
        arg.resize(equals);
      }
    }
    if (optionsEnded) {
      takeInput(o, arg);
    } else if (arg == "--help" || arg == "-h") {
      o.command = Command::Help;
      return o;
    } else if (arg == "--no-continue") {
      flag(scanning, arg), o.continueSecond = false;
    } else if (arg == "--no-fast-check") {
      flag(scanning, arg), o.fastCheck = false;
    } else if (arg == "--no-count-frames") {
      flag(scanning, arg), o.countFrames = false;
    } else if (arg == "--no-details") {
      flag(scanning, arg), o.details = false;
    } else if (arg == "--wav") {
      flag({Command::Demux}, arg), o.lpcmAsWav = true;
    } else if (arg == "--boxes") {
      o.showBoxes = true;
    } else if (arg == "--output-dir") {
      flag(writing, arg), o.outputDir = value(arg);
    } else if (arg == "--video-ext") {
      flag(writing, arg), o.videoExt = value(arg);
    } else if (arg == "--audio-ext") {
      flag(writing, arg), o.audioExt = value(arg);
    } else if (arg == "--sub-ext") {
      flag(writing, arg), o.subExt = value(arg);
    } else if (arg == "--only") {
      flag(writing, arg), o.only = parseBoxList(value(arg));
    } else if (arg == "--skip") {
      flag(writing, arg);
      for (int box : parseBoxList(value(arg))) o.skip.push_back(box);
    } else if (arg == "--xpl") {
      // Read XPL leaves the playlist's marks in the stream tables instead of
      // the ids that Rebuild drops and renumbers by.
      if (o.command == Command::Rebuild)
        throw UsageError(
            "--xpl does not apply to 'rebuild': after Read XPL the stream tables hold the playlist's marks, not "
            "the stream ids, so Rebuild would keep every stream whatever --only or --skip say");
      flag(writing, arg), o.playlist = value(arg);
    } else if (arg == "--source") {
      flag({Command::Xpl}, arg), o.source = value(arg);
    } else if (arg == "--chapters") {
      flag({Command::Xpl}, arg), o.chapters = value(arg);
    } else if (arg == "--output") {
      flag({Command::Mkv, Command::Pgs}, arg), o.output = value(arg);
    } else if (arg == "--keep-streams") {
      flag({Command::Mkv}, arg), o.keepStreams = true;
    } else if (arg == "--playlist") {
      flag({Command::Titles, Command::Mkv}, arg), o.playlistNumber = parsePlaylistNumber(value(arg));
    } else if (arg == "--title") {
      flag({Command::Mkv}, arg), o.title = value(arg);
    } else if (arg == "--json") {
      flag({Command::Titles}, arg), o.json = true;
    } else if (arg == "--tree") {
      flag({Command::Xpl}, arg), o.showTree = true;
    } else if (arg == "--memo") {
      flag({Command::Xpl}, arg), o.showMemo = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unknown option '" + arg + "'");
    } else {
      takeInput(o, arg);
    }
    if (attached) throw UsageError(arg + " takes no value");
  }
  if (o.input.empty()) {
    const char* input = o.command == Command::Xpl      ? "PLAYLIST"
                        : o.command == Command::Pgs    ? "INPUT"
                        : o.command == Command::Titles ? "DISC"
                                                       : "SOURCE";
    throw UsageError(std::string(input) + " is missing");
  }
  for (const auto* ext : {&o.videoExt, &o.audioExt, &o.subExt})
    if (*ext && (*ext)->size() > 5) throw UsageError("an extension has at most 5 characters");
  return o;
}

const char* const kHelpText =
    R"(Usage: kestrix-cli COMMAND INPUT [OPTIONS]

Kestrix for the command line: the runs of the window, headless. Standard output
carries the Status log line for line, and nothing else. An option's value may
follow it (--output-dir out) or be joined to it (--output-dir=out); after "--"
every argument is a file name, even one that begins with "-".

Commands:
  scan SOURCE       Read EVO: list the streams of an EVO or VOB file.
  demux SOURCE      Read EVO, then Demux: one elementary-stream file per checked
                    stream (all found streams are checked unless --only/--skip;
                    with none checked there is nothing to demux: exit 1).
  rebuild SOURCE    Read EVO, then Rebuild: SOURCE's base name + ".rebuilt.EVO",
                    keeping only the packs of the checked streams.
  xpl PLAYLIST      Read XPL: the playlist's tags, the title of the source, its
                    streams and chapters.
  mkv SOURCE|DISC   Read EVO, then one Matroska file of the checked video and
                    Dolby, DTS-HD, MLP and LPCM audio streams, made by mkvmerge
                    (MKVToolNix): languages, track names and chapters from the
                    playlist, each track's delay from its first time stamp, the
                    two parts of a feature joined in sync, sub-pictures as PGS
                    subtitle tracks, LPCM as PCM tracks; what of LPCM can not be
                    converted is demuxed beside it. On a DISC (as for titles)
                    with --title: the title's clips in order, each with its
                    own streams for the title's tracks, cut where a clip plays
                    only part of its EVO; without --title the titles are
                    listed (exit 2).
  pgs INPUT         Convert a sub-picture file that Demux wrote ("SP" records)
                    into a PGS subtitle file (.sup, as on Blu-ray discs), the
                    records' time stamps kept; captions that do not decode are
                    skipped with a line in the log. No record or no decodable
                    caption: exit 1, and no file is made.
  titles DISC       The titles of a disc's playlist: for each its number, name,
                    duration, clips (the EVO files it plays, the part of the
                    EVO where it plays only part, "missing" where the EVO is
                    not there), chapters and audio and subtitle tracks; the
                    longest title with video is the main title. DISC is the
                    disc folder (holding HVDVD_TS and ADV_OBJ), either of those
                    two folders, or a playlist file.

Options of scan, demux and rebuild (the Options page; all on by default):
  --no-continue       do not go on with FEATURE_2.EVO after FEATURE_1.EVO
  --no-fast-check     read the whole file (else Read EVO stops after ~300 MB)
  --no-count-frames   do not count video frames
  --no-details        no header details and first time stamps

Options of demux, rebuild and mkv:
  --output-dir DIR    output folder (default: the current folder)
  --video-ext E       extension of video outputs (default mpv; at most 5 characters)
  --audio-ext E       extension of audio outputs (default mpa)
  --sub-ext E         extension of sub-picture outputs (default sup)
  --only LIST         check only these boxes, e.g. --only video0,audio03,sub01
  --skip LIST         uncheck these boxes

Options of demux:
  --wav               write each LPCM stream as a WAV file (16 or 24 bits,
                      20-bit samples in 24), not as raw DVD sample data

Options of demux and mkv:
  --xpl PLAYLIST      after Read EVO, run Read XPL on PLAYLIST: it labels and
                      checks the boxes of the streams of the title that plays
                      SOURCE; streams the title does not name are not written

Options of mkv:
  --output FILE       the Matroska file (default: the playlist title's name, else
                      SOURCE's name less its extension, + ".mkv" in the output
                      folder); LPCM that can not be converted goes beside it
  --title T           on a DISC: the title to make, by number, by id, "main"
                      (the longest title with video) or "first" (the first
                      play title: logos, warnings); every track of the title
                      goes in, --only/--skip name its boxes (video0, audio00 for
                      its first audio track, sub00 for its first subtitle track)
  --playlist NNN      on a DISC: read ADV_OBJ/VPLSTNNN.XPL (default 000)
  --keep-streams      keep the demuxed streams in the work folder beside the
                      Matroska file (NAME.streams, or NAME.streams-2 and on when
                      that is taken) after success

Options of pgs:
  --output FILE       the PGS file (default: INPUT with ".pgs.sup" in place of
                      its extension)

Options of titles:
  --playlist NNN      read ADV_OBJ/VPLSTNNN.XPL (default 000)
  --json              print the titles as one JSON object instead: every clip
                      with its EVO (null when missing), times in nanoseconds,
                      the stream number of each track, chapters

Options of xpl:
  --source SOURCE     the source whose title is looked for (as choosing it would)
  --tree              print the tree after the log, one node per line
  --memo              print the memo's tag lines after the log
  --chapters FILE     write the title's chapters to FILE: Matroska chapters XML,
                      or the simple OGM text form when FILE ends in .txt

Any command:
  --boxes             after the log, one line per enabled stream box: its name
                      (video0, video1, audio00..audio15, sub00..sub15), checked
                      or unchecked, and its caption
  --help, --version

Progress goes to standard error as a live line when that is a terminal.
Ctrl-C acts as the Cancel button and takes effect at the next 4 MiB of the
source that a pass reaches: the pass stops there, what it wrote is kept and
closed, and the run goes on to no further file or pass. Read XPL is not stopped.
mkv stops mkvmerge at once and removes everything it wrote. SIGTERM and SIGHUP
(a closed terminal) act as Ctrl-C.

Exit status: 0 done (also when Ctrl-C came too late to stop anything), 1 error
(the message names the file and the reason), 2 usage error, 130 stopped by
Ctrl-C, 143 by SIGTERM, 129 by SIGHUP.
)";

}  // namespace kx::cli
