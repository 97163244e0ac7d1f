#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/picture_size.h"

namespace kx::cli {

// A command line that can not be understood: exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Command { Help, Version, Scan, Demux, Rebuild, Xpl, Mkv, Pgs, Titles };

struct CliOptions {
  Command command = Command::Help;
  std::string input;  // SOURCE, PLAYLIST for xpl, INPUT for pgs, DISC for titles

  // The Options page, all on by default as at the window's first start.
  bool continueSecond = true, fastCheck = true, countFrames = true, details = true;
  bool lpcmAsWav = false;  // --wav with demux
  std::optional<std::string> outputDir, videoExt, audioExt, subExt;

  std::optional<std::string> playlist;   // --xpl with demux and rebuild
  std::optional<std::string> source;     // --source with xpl
  std::optional<std::string> chapters;   // --chapters with xpl
  std::optional<std::string> output;     // --output with mkv and pgs
  std::optional<PictureSize> videoSize;  // --video-size WxH with pgs
  bool keepStreams = false;              // --keep-streams with mkv
  std::optional<int> playlistNumber;     // --playlist NNN with titles and mkv: VPLST<NNN>.XPL
  std::optional<std::string> title;      // --title LIST|all with mkv on a disc: N, ID, main, first, joined by commas
  int minLengthSeconds = 120;            // --min-length with mkv and titles: what --title all takes
  bool json = false;                     // --json with titles
  std::optional<std::vector<int>> only;  // boxes by number
  std::vector<int> skip;

  bool showBoxes = false, showTree = false, showMemo = false;
};

CliOptions parseOptions(const std::vector<std::string>& args);

// The usage text: the options grouped by the commands that take them.
std::string helpText();

}  // namespace kx::cli
