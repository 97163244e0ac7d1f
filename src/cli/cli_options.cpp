/*
 * Parses the command line into a CliOptions and writes the help, both from the same two tables, so
 * that what is accepted and what is described stay together. parseOptions() finds the command in
 * kCommands, then walks the arguments: each option is looked up in kOptions, checked against the
 * command, given its value and applied through its own function. Bad input ends in a UsageError
 * with a message for the user. helpText() prints the commands and then the options, grouped by the
 * set of commands that take them.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/boxes.h"

namespace kx::cli {

namespace {

// One command: its name, the word for its input (words joined by '|' where
// it takes more than one kind; a missing input is named by the first), and
// its lines in the help, each beside the help's column. In the order the
// help lists them.
struct CommandFacts {
  // Matched exactly against the first argument, and also used in the help's headings.
  const char* name;
  Command command;
  // Shown whole in the help, so a new kind of input goes after a '|' and the first word stays the
  // one that an error names.
  const char* input;
  const char* usage;
};
// parseOptions(), commandLines() and heading() all read this table, so a command added here can be
// parsed and is listed at once; which options it takes is set separately in kOptions.
constexpr CommandFacts kCommands[] = {
    {"scan", Command::Scan, "SOURCE", "Read EVO: list the streams of an EVO or VOB file."},
    {"demux", Command::Demux, "SOURCE",
     "Read EVO, then Demux: one elementary-stream file per checked\n"
     "stream (all found streams are checked unless --only/--skip;\n"
     "with none checked there is nothing to demux: exit 1)."},
    {"rebuild", Command::Rebuild, "SOURCE",
     "Read EVO, then Rebuild: SOURCE's base name + \".rebuilt.EVO\",\n"
     "keeping only the packs of the checked streams."},
    {"xpl", Command::Xpl, "PLAYLIST",
     "Read XPL: the playlist's tags, the title of the source, its\n"
     "streams and chapters."},
    {"mkv", Command::Mkv, "SOURCE|DISC",
     "Read EVO, then one Matroska file of the checked video and\n"
     "Dolby, DTS-HD, MLP and LPCM audio streams, made by mkvmerge\n"
     "(MKVToolNix): languages, track names and chapters from the\n"
     "playlist, each track's delay from its first time stamp, the\n"
     "two parts of a feature joined in sync, sub-pictures as PGS\n"
     "subtitle tracks, LPCM as PCM tracks; what of LPCM can not be\n"
     "converted is demuxed beside it. On a DISC (as for titles)\n"
     "with --title: the title's clips in order, each with its\n"
     "own streams for the title's tracks, cut where a clip plays\n"
     "only part of its EVO; with several titles (--title 1,3\n"
     "or --title all) each its own file; without --title the\n"
     "titles are listed (exit 2)."},
    {"pgs", Command::Pgs, "INPUT",
     "Convert a sub-picture file that Demux wrote (\"SP\" records)\n"
     "into a PGS subtitle file (.sup, as on Blu-ray discs), the\n"
     "records' time stamps kept; captions that do not decode are\n"
     "skipped with a line in the log. No record or no decodable\n"
     "caption: exit 1, and no file is made."},
    {"titles", Command::Titles, "DISC",
     "The titles of a disc's playlist: for each its number, name,\n"
     "duration, clips (the EVO files it plays, the part of the\n"
     "EVO where it plays only part, \"missing\" where the EVO is\n"
     "not there), chapters and audio and subtitle tracks; the\n"
     "longest title with video is the main title. DISC is the\n"
     "disc folder (holding HVDVD_TS and ADV_OBJ), either of those\n"
     "two folders, or a playlist file."},
};

// A set of commands, one bit per Command.
using Commands = std::uint32_t;
// The enumerator's value is the bit's position, so each command put in a set must have a value
// below 32.
constexpr Commands commands(std::initializer_list<Command> list) {
  Commands set = 0;
  for (Command c : list) set |= Commands{1} << static_cast<int>(c);
  return set;
}
constexpr bool takes(Commands set, Command c) { return (set >> static_cast<int>(c)) & 1; }
// Has to name every command of kCommands: one left out would be refused --boxes, and the heading
// "Any command" would no longer be true.
constexpr Commands kAnyCommand = commands(
    {Command::Scan, Command::Demux, Command::Rebuild, Command::Xpl, Command::Mkv, Command::Pgs, Command::Titles});

// For "video0,sub01" the first comma is at 6, so "video0" is taken and `from` becomes 7; no comma
// follows, so the end, 12, stands in for it, "sub01" is taken and `from` becomes 13, which ends
// the loop. Order and duplicates are kept as given.
std::vector<int> parseBoxList(const std::string& list) {
  std::vector<int> boxes;
  std::size_t from = 0;
  // `<=` lets an empty list, or the nothing after a final comma, be looked up as a name too,
  // instead of being dropped without a word.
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
  // Checking the characters and the length first means that std::stoi below can neither fail nor
  // overflow; it would also accept leading blanks, a sign or trailing text, which are refused
  // here.
  const bool digits = !text.empty() && text.size() <= 3 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) throw UsageError("--playlist takes the number of VPLSTnnn.XPL, 0 to 999, not '" + text + "'");
  return std::stoi(text);
}

// Whole seconds, 0 to 99999 (a day and more).
int parseSeconds(const std::string& text) {
  // Five digits at most, so the value fits an int of 32 bits; a sign or a unit such as "90s" is
  // refused.
  const bool digits = !text.empty() && text.size() <= 5 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) throw UsageError("--min-length takes whole seconds, 0 to 99999, not '" + text + "'");
  return std::stoi(text);
}

// "WxH", each side 1 to 4096 pixels.
PictureSize parseVideoSize(const std::string& text) {
  // The first 'x' divides the text. A second one would end up in the height, where it is not a
  // digit and so is refused.
  const std::size_t x = text.find('x');
  const auto side = [&](std::string_view digits) {
    const bool ok = !digits.empty() && digits.size() <= 4 &&
                    std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Text that is not a number becomes 0, so that the range test below refuses both kinds of
    // mistake with one message.
    const int value = ok ? std::stoi(std::string(digits)) : 0;
    if (value < 1 || value > 4096)
      throw UsageError("--video-size takes WIDTHxHEIGHT, each 1 to 4096 pixels, not '" + text + "'");
    // The range test has already kept the value to 4096, so narrowing it to 16 bits loses nothing.
    return static_cast<std::uint16_t>(value);
  };
  // An empty side always throws, so the line below is reached only with an 'x' found. Without
  // this, npos + 1 would wrap to 0 and "720" would be read as 720x720.
  if (x == std::string::npos) side("");
  return {side(std::string_view(text).substr(0, x)), side(std::string_view(text).substr(x + 1))};
}

// Why a command refuses an option, where "does not apply" alone would puzzle.
struct Refusal {
  // The reason is added for this command alone; others that do not take the option get the plain
  // message.
  Command command;
  const char* why;
};

// One option: which commands take it, what it does to the options and what
// the help says of it (its lines, each after the name's column).
struct CliOption {
  // With its dashes, as the user types it.
  const char* name;
  // The parser goes by this as well: when it is set, the option consumes the next argument unless
  // a value was joined to it with "=".
  const char* value;  // the help's name for its value; nullptr: it takes none
  // Also the option's group in the help: options with exactly equal sets are listed under one
  // heading.
  Commands commands;
  // Called once for each time the option is given, in the order of the arguments, with an empty
  // string when the option takes no value. It may throw a UsageError for a value that does not
  // parse.
  void (*take)(CliOptions&, const std::string& value);
  const char* help;
  // The default lets a row of the table leave it out.
  std::optional<Refusal> refusal = std::nullopt;
};

// Shared by several rows, so changing one of these sets changes what all of those rows accept and
// moves them together in the help.
constexpr Commands kScanning = commands({Command::Scan, Command::Demux, Command::Rebuild, Command::Mkv});
constexpr Commands kWriting = commands({Command::Demux, Command::Rebuild, Command::Mkv});

// The help groups the options by the commands that take them, in this order.
const CliOption kOptions[] = {
    {"--no-continue", nullptr, kScanning, [](CliOptions& o, const std::string&) { o.continueSecond = false; },
     "do not go on with FEATURE_2.EVO after FEATURE_1.EVO"},
    {"--no-fast-check", nullptr, kScanning, [](CliOptions& o, const std::string&) { o.fastCheck = false; },
     "read the whole file (else Read EVO stops after ~300 MB)"},
    {"--no-count-frames", nullptr, kScanning, [](CliOptions& o, const std::string&) { o.countFrames = false; },
     "do not count video frames"},
    {"--no-details", nullptr, kScanning, [](CliOptions& o, const std::string&) { o.details = false; },
     "no header details and first time stamps"},
    {"--output-dir", "DIR", kWriting, [](CliOptions& o, const std::string& v) { o.outputDir = v; },
     "output folder (default: the current folder)"},
    {"--video-ext", "E", kWriting, [](CliOptions& o, const std::string& v) { o.videoExt = v; },
     "extension of video outputs (default mpv; at most 5 characters)"},
    {"--audio-ext", "E", kWriting, [](CliOptions& o, const std::string& v) { o.audioExt = v; },
     "extension of audio outputs (default mpa)"},
    {"--sub-ext", "E", kWriting, [](CliOptions& o, const std::string& v) { o.subExt = v; },
     "extension of sub-picture outputs (default sup)"},
    {"--only", "LIST", kWriting, [](CliOptions& o, const std::string& v) { o.only = parseBoxList(v); },
     "check only these boxes, e.g. --only video0,audio03,sub01"},
    {"--skip", "LIST", kWriting,
     [](CliOptions& o, const std::string& v) {
       // Repeated --skip options add up, while a repeated --only replaces the list before it. The
       // whole list is parsed before the first box is added.
       for (int box : parseBoxList(v)) o.skip.push_back(box);
     },
     "uncheck these boxes"},
    {"--wav", nullptr, commands({Command::Demux}), [](CliOptions& o, const std::string&) { o.lpcmAsWav = true; },
     "write each LPCM stream as a WAV file (16 or 24 bits,\n"
     "20-bit samples in 24), not as raw DVD sample data"},
    // Read XPL leaves the playlist's marks in the stream tables instead of
    // the ids that Rebuild drops and renumbers by.
    {"--xpl", "PLAYLIST", commands({Command::Demux, Command::Mkv}),
     [](CliOptions& o, const std::string& v) { o.playlist = v; },
     "after Read EVO, run Read XPL on PLAYLIST: it labels and\n"
     "checks the boxes of the streams of the title that plays\n"
     "SOURCE; streams the title does not name are not written",
     Refusal{Command::Rebuild,
             "after Read XPL the stream tables hold the playlist's marks, not the stream ids, so Rebuild would keep "
             "every stream whatever --only or --skip say"}},
    {"--title", "LIST", commands({Command::Mkv}), [](CliOptions& o, const std::string& v) { o.title = v; },
     "on a DISC: the title to make, by number, by id, \"main\"\n"
     "(the longest title with video) or \"first\" (the first\n"
     "play title: logos, warnings); every track of the title\n"
     "goes in, --only/--skip name its boxes (video0, audio00 for\n"
     "its first audio track, sub00 for its first subtitle track).\n"
     "Several joined by commas (--title 1,3,main), or \"all\"\n"
     "(every title with video that lasts --min-length): each\n"
     "its own file named after it, one after the other; a title\n"
     "that can not be made is passed over and the rest made,\n"
     "and the end of the log lists each title's file or reason\n"
     "(exit 1 when any was not made)"},
    {"--min-length", "SECONDS", commands({Command::Mkv, Command::Titles}),
     [](CliOptions& o, const std::string& v) { o.minLengthSeconds = parseSeconds(v); },
     "the shortest title that --title all takes (default 120,\n"
     "which passes over logos, warnings and menu loops; 0 takes\n"
     "every title with video); titles lists what all takes"},
    {"--keep-streams", nullptr, commands({Command::Mkv}),
     [](CliOptions& o, const std::string&) { o.keepStreams = true; },
     "keep the demuxed streams in the work folder beside the\n"
     "Matroska file (NAME.streams, or NAME.streams-2 and on when\n"
     "that is taken) after success"},
    {"--output", "FILE", commands({Command::Mkv, Command::Pgs}),
     [](CliOptions& o, const std::string& v) { o.output = v; },
     "mkv: the Matroska file (default: the playlist title's\n"
     "name, else SOURCE's name less its extension, + \".mkv\" in\n"
     "the output folder; one title only); LPCM that can not be\n"
     "converted goes beside it. pgs: the PGS file (default: INPUT with\n"
     "\".pgs.sup\" in place of its extension)"},
    {"--video-size", "SIZE", commands({Command::Pgs}),
     [](CliOptions& o, const std::string& v) { o.videoSize = parseVideoSize(v); },
     "the video's picture the captions are placed on, as WxH\n"
     "(default 1920x1080; 720x480 or 720x576 for a DVD's); a\n"
     "caption that reaches past it is cut to it"},
    {"--playlist", "NNN", commands({Command::Mkv, Command::Titles}),
     [](CliOptions& o, const std::string& v) { o.playlistNumber = parsePlaylistNumber(v); },
     "on a DISC: read ADV_OBJ/VPLSTNNN.XPL (default 000)"},
    {"--json", nullptr, commands({Command::Titles}), [](CliOptions& o, const std::string&) { o.json = true; },
     "print the titles as one JSON object instead: every clip\n"
     "with its EVO (null when missing), times in nanoseconds,\n"
     "the stream number of each track, chapters"},
    {"--source", "SOURCE", commands({Command::Xpl}), [](CliOptions& o, const std::string& v) { o.source = v; },
     "the source whose title is looked for (as choosing it would)"},
    {"--tree", nullptr, commands({Command::Xpl}), [](CliOptions& o, const std::string&) { o.showTree = true; },
     "print the tree after the log, one node per line"},
    {"--memo", nullptr, commands({Command::Xpl}), [](CliOptions& o, const std::string&) { o.showMemo = true; },
     "print the memo's tag lines after the log"},
    {"--chapters", "FILE", commands({Command::Xpl}), [](CliOptions& o, const std::string& v) { o.chapters = v; },
     "write the title's chapters to FILE: Matroska chapters XML,\n"
     "or the simple OGM text form when FILE ends in .txt"},
    {"--boxes", nullptr, kAnyCommand, [](CliOptions& o, const std::string&) { o.showBoxes = true; },
     "after the log, one line per enabled stream box: its name\n"
     "(video0, video1, audio00..audio15, sub00..sub15), checked\n"
     "or unchecked, and its caption"},
};

// Only the full name matches; there are no abbreviations. The pointer is into the static table, so
// it stays valid, and it is null for an unknown name.
const CliOption* findOption(const std::string& name) {
  for (const CliOption& option : kOptions)
    if (name == option.name) return &option;
  return nullptr;
}

// An empty input means that none was given yet, so an empty argument does not count as a file and
// parseOptions() still reports the input as missing.
void takeInput(CliOptions& o, const std::string& arg) {
  if (!o.input.empty()) throw UsageError("more than one input file given");
  o.input = arg;
}

// `commandName` is the word the user typed, used for the message only; `command` decides. For
// rebuild, --xpl gets the reason from its Refusal after the colon.
void refuseUnlessTaken(const CliOption& option, Command command, const std::string& commandName) {
  if (takes(option.commands, command)) return;
  std::string message = std::string(option.name) + " does not apply to '" + commandName + "'";
  if (option.refusal && option.refusal->command == command) message += std::string(": ") + option.refusal->why;
  throw UsageError(message);
}

}  // namespace

// `args` starts with the command itself, without the program's name. Options and the input may
// come in any order after it, and the first mistake met is the one reported.
CliOptions parseOptions(const std::vector<std::string>& args) {
  CliOptions o;
  if (args.empty()) throw UsageError("no command given");
  std::size_t i = 0;
  const std::string& first = args[i++];
  // Returns the options as constructed, so the default command of CliOptions decides what the
  // caller does here.
  if (first == "--help" || first == "-h" || first == "help") return o;
  if (first == "--version") {
    o.command = Command::Version;
    return o;
  }
  // The iterator is kept past the loop, where it supplies the input's name for the last error.
  const auto command = std::ranges::find(kCommands, first, [](const CommandFacts& c) { return std::string(c.name); });
  if (command == std::end(kCommands)) throw UsageError("unknown command '" + first + "'");
  o.command = command->command;

  bool optionsEnded = false;  // after "--" every argument is a file
  while (i < args.size()) {
    std::string arg = args[i++];
    // A lone "-" is taken as an input, not as an option.
    if (optionsEnded || !arg.starts_with("-") || arg == "-") {
      takeInput(o, arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value" carries its value; "--name value" has it in the next argument.
    std::optional<std::string> attached;
    // Only the first "=" divides, so "--output=a=b.mkv" has the value "a=b.mkv". "--output=" has
    // an empty value, which is not the same as none: the next argument is then left alone.
    if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
      attached = arg.substr(equals + 1);
      arg.resize(equals);
    }
    // Handled ahead of the lookup because kOptions has no row for it. It returns at once, so
    // neither a missing input nor anything wrong in later arguments is reported.
    if (arg == "--help" || arg == "-h") {
      o.command = Command::Help;
      return o;
    }
    const CliOption* option = findOption(arg);
    if (!option) throw UsageError("unknown option '" + arg + "'");
    // Comes before the value is fetched and parsed, so that an option the command does not take is
    // reported as such and not for its value.
    refuseUnlessTaken(*option, o.command, first);
    // The next argument is taken whatever it looks like: in "--output --json" the file's name is
    // "--json".
    if (option->value && !attached) {
      if (i >= args.size()) throw UsageError(arg + " needs a value");
      attached = args[i++];
    } else if (!option->value && attached) {
      throw UsageError(arg + " takes no value");
    }
    option->take(o, attached.value_or(""));
  }
  // For mkv the input reads "SOURCE|DISC", so the message is "SOURCE is missing"; without a '|'
  // find() returns npos and substr() takes the whole word.
  if (o.input.empty()) {
    const std::string_view input = command->input;
    throw UsageError(std::string(input.substr(0, input.find('|'))) + " is missing");
  }
  // Checked after the loop, so that of a repeated option only the value that counts is tested. An
  // extension that was not given is passed over.
  for (const auto* ext : {&o.videoExt, &o.audioExt, &o.subExt})
    if (*ext && (*ext)->size() > 5) throw UsageError("an extension has at most 5 characters");
  return o;
}

namespace {

// Ends with a line break after "Commands:", so that helpText() can append the first command's
// lines directly.
constexpr const char* kUsage = R"(Usage: kestrix-cli COMMAND INPUT [OPTIONS]

Kestrix for the command line: the runs of the window, headless. Standard output
carries the Status log line for line, and nothing else. An option's value may
follow it (--output-dir out) or be joined to it (--output-dir=out); after "--"
every argument is a file name, even one that begins with "-". The --no-...
options clear boxes of the Options page, which are all checked otherwise.

Commands:
)";

constexpr const char* kSignals = R"(Progress goes to standard error as a live line when that is a terminal.
Ctrl-C acts as the Cancel button and takes effect at the next 4 MiB of the
source that a pass reaches: the pass stops there, what it wrote is kept and
closed, and the run goes on to no further file or pass. Read XPL is not stopped.
mkv stops mkvmerge at once and removes everything it wrote. SIGTERM and SIGHUP
(a closed terminal) act as Ctrl-C.

Exit status: 0 done (also when Ctrl-C came too late to stop anything), 1 error
(the message names the file and the reason), 2 usage error, 130 stopped by
Ctrl-C, 143 by SIGTERM, 129 by SIGHUP.
)";

// "scan, demux and rebuild", or "Any command".
std::string heading(Commands set) {
  // Needs a set with at least one command of kCommands, since names.front() is read. The names
  // come in that table's order, whatever order the set was written in.
  if (set == kAnyCommand) return "Any command:\n";
  std::vector<std::string> names;
  for (const CommandFacts& c : kCommands)
    if (takes(set, c.command)) names.emplace_back(c.name);
  std::string text = "Options of " + names.front();
  // " and " goes before the last name only: with four names, k = 1 and 2 get a comma and k = 3
  // gets " and ", as in "scan, demux, rebuild and mkv".
  for (std::size_t k = 1; k < names.size(); ++k) text += (k + 1 == names.size() ? " and " : ", ") + names[k];
  return text + ":\n";
}

// `name` in a column of its own, `help`'s lines beside it.
std::string columnLines(std::string name, const char* help, std::size_t column) {
  // At least one space always follows the name. "  --min-length SECONDS" fills all 22 characters
  // of the options' column, so it is padded to 23 and its first line starts one place further
  // right than the lines below it.
  name.resize(std::max(column, name.size() + 1), ' ');
  std::string text = name;
  // Each line break in the text is followed by the column's width in spaces, so the tables hold
  // their lines without any indentation.
  for (const char* c = help; *c; ++c) text += *c == '\n' ? "\n" + std::string(column, ' ') : std::string(1, *c);
  return text + "\n";
}

std::string optionLines(const CliOption& option) {
  return columnLines(std::string("  ") + option.name + (option.value ? std::string(" ") + option.value : ""),
                     option.help, 22);
}

// The longest entry, "  mkv SOURCE|DISC", has 17 characters, so a column of 20 fits them all.
std::string commandLines(const CommandFacts& command) {
  return columnLines(std::string("  ") + command.name + " " + command.input, command.usage, 20);
}

}  // namespace

// Built afresh on each call from the tables, with kUsage in front and kSignals at the end.
std::string helpText() {
  std::string text = kUsage;
  for (const CommandFacts& command : kCommands) text += commandLines(command);
  text += "\n";
  // Groups stand in the order in which their sets first appear in kOptions, and a later row joins
  // its group wherever it is in the table: --playlist is listed right after --min-length, because
  // both are for mkv and titles.
  std::vector<Commands> groups;
  for (const CliOption& option : kOptions)
    if (std::ranges::find(groups, option.commands) == groups.end()) groups.push_back(option.commands);
  for (Commands group : groups) {
    text += heading(group);
    for (const CliOption& option : kOptions)
      if (option.commands == group) text += optionLines(option);
    // These two have no row in kOptions, since parseOptions() handles them itself, so they are
    // added by hand.
    if (group == kAnyCommand) text += "  --help, --version\n";
    text += "\n";
  }
  return text + kSignals;
}

}  // namespace kx::cli
