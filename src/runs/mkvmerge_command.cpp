/*
 * Writes a MatroskaJob as mkvmerge's arguments and reads back the lines that mkvmerge prints. The
 * two halves depend on each other: the --gui-mode that mkvmergeOptions puts first is what makes
 * mkvmerge print the "#GUI#" lines that parseMkvmergeLine looks for. No state is kept between
 * calls.
 */
#include "runs/mkvmerge_command.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/json_text.h"

namespace kx {

namespace {

// mkvmerge looks for these through all its arguments before it reads any
// other option, so one of them stands for itself even as another's value.
constexpr std::array<std::string_view, 19> kEverywhereOptions = {"--debug",
                                                                 "--engage",
                                                                 "--gui-mode",
                                                                 "--flush-on-close",
                                                                 "--abort-on-warnings",
                                                                 "-r",
                                                                 "--output-charset",
                                                                 "--redirect-output",
                                                                 "--ui-language",
                                                                 "--command-line-charset",
                                                                 "-V",
                                                                 "--version",
                                                                 "-v",
                                                                 "--verbose",
                                                                 "-q",
                                                                 "--quiet",
                                                                 "-h",
                                                                 "-?",
                                                                 "--help"};

// Text of nothing but spaces and tabs gives an empty view. The result points into the caller's
// text and must not outlive it.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct MessagePrefix {
  std::string_view prefix;
  MkvmergeLine::Kind kind;
};
// No prefix here begins another, so their order does not matter; a new one should keep to that,
// because the search stops at the first match.
constexpr std::array<MessagePrefix, 4> kMessagePrefixes = {{
    {"#GUI#warning ", MkvmergeLine::Kind::Warning},
    {"#GUI#error ", MkvmergeLine::Kind::Error},
    {"Warning: ", MkvmergeLine::Kind::Warning},
    {"Error: ", MkvmergeLine::Kind::Error},
}};

}  // namespace

// The whole value must match: "-v" does, "-v1" does not.
bool readAsMkvmergeOption(std::string_view value) {
  return std::find(kEverywhereOptions.begin(), kEverywhereOptions.end(), value) != kEverywhereOptions.end();
}

// The order of the arguments carries meaning: mkvmerge applies track options to the next file
// named, so a track's options must stand before its first piece. The "0:" in them is the track's
// ID within that file.
std::vector<std::string> mkvmergeOptions(const MatroskaJob& job) {
  std::vector<std::string> args = {"--gui-mode", "-o", job.output};
  if (!job.title.empty()) args.insert(args.end(), {"--title", job.title});
  if (!job.chapters.empty()) args.insert(args.end(), {"--chapters", job.chapters});
  for (const auto& t : job.tracks) {
    if (!t.language.empty()) args.insert(args.end(), {"--language", "0:" + t.language});
    // Written for both values, since leaving it out would leave the choice to mkvmerge.
    args.insert(args.end(), {"--track-name", "0:" + t.name, "--default-track-flag",
                             std::string("0:") + (t.isDefault ? "yes" : "no")});
    if (t.uncompressed) args.insert(args.end(), {"--compression", "0:none"});
    for (const TrackFlagNames& flag : kTrackFlagNames)
      if (t.flags.*flag.member) args.insert(args.end(), {std::string(flag.mkvmergeOption), "0:yes"});
    // Pieces a and b with syncs of 0 and 12 ms become: --sync 0:0 a + --sync 0:12 b.
    for (std::size_t i = 0; i < t.pieces.size(); ++i) {
      if (i > 0) args.push_back("+");
      args.insert(args.end(), {"--sync", "0:" + std::to_string(t.pieces[i].sync.ms()), t.pieces[i].file});
    }
  }
  return args;
}

std::string mkvmergeOptionFile(const MatroskaJob& job) { return jsonStringArray(mkvmergeOptions(job)); }

MkvmergeLine parseMkvmergeLine(std::string_view line) {
  constexpr std::string_view kProgress = "#GUI#progress ";
  MkvmergeLine parsed;
  if (line.starts_with(kProgress)) {
    const std::string_view number = line.substr(kProgress.size());
    int percent = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), percent);
    // The number must be followed by a percent sign: "42%" gives 42, while "42" alone or a number
    // too large for an int leaves the line as Other. The end is checked before it is read, as a
    // view has no terminator to stop at.
    if (ec == std::errc() && end != number.data() + number.size() && *end == '%') {
      parsed.kind = MkvmergeLine::Kind::Progress;
      parsed.percent = std::clamp(percent, 0, 100);
    }
    return parsed;
  }
  for (const auto& [prefix, kind] : kMessagePrefixes) {
    if (!line.starts_with(prefix)) continue;
    parsed.text = trimmed(line.substr(prefix.size()));
    // The kind is set only once there is text, so a bare "Error: " stays Other.
    if (!parsed.text.empty()) parsed.kind = kind;
    break;
  }
  return parsed;
}

}  // namespace kx
