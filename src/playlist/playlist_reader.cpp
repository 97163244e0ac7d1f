#include "playlist/playlist_reader.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "playlist/stream_label.h"
#include "playlist/tag_scanner.h"
#include "playlist/title_streams.h"
#include "base/files.h"

namespace kx {

namespace {

struct AttributeItem {
  std::string_view tag;
  std::array<std::string, 8> ProgramState::*attrs;
  bool hasChannels;
};

constexpr std::array<AttributeItem, 3> kAttributeItems{{
    {"VideoAttributeItem", &ProgramState::videoAttributes, false},
    {"AudioAttributeItem", &ProgramState::audioAttributes, true},
    {"SubpictureAttributeItem", &ProgramState::subpictureAttributes, false},
}};

// The playlist's name and the index of each kind of attribute item are kept
// from one tag to the next within one reading: a tag lacking the attribute
// gets what the same place took last. The codec and channels are not: they
// become labels, and a label never takes another item's channels.
struct ScanTexts {
  std::string playlistName;
  std::array<std::string, kAttributeItems.size()> index;
};

struct ScannedPlaylist {
  std::vector<std::string> lines;
  std::string name;
};

void takeAttributeItem(RunContext ctx, const AttributeItem& item, const std::string& line, std::string& indexText) {
  XPLattr(line, "index", indexText);
  const std::int32_t index = strictXplInt(indexText);
  std::string codec, channels;
  XPLattr(line, "codec", codec);
  if (item.hasChannels) XPLattr(line, "channels", channels);
  auto& attrs = ctx.state.*item.attrs;
  if (index >= 1 && index <= static_cast<std::int32_t>(attrs.size()))
    attrs[index - 1] = codecLabel(codec, channels);
  else
    ctx.window.log(std::string(item.tag) + " with index " + std::to_string(index) +
                   " passed over: no such attribute entry");
}

void takeTag(RunContext ctx, const std::string& line, ScanTexts& texts) {
  if (line.find("Playlist") != std::string::npos) XPLattr(line, "displayName", texts.playlistName);
  for (std::size_t k = 0; k < kAttributeItems.size(); ++k)
    if (line.find(kAttributeItems[k].tag) != std::string::npos)
      takeAttributeItem(ctx, kAttributeItems[k], line, texts.index[k]);
}

// Cuts the playlist into tag lines and fills the attribute tables with its
// items.
ScannedPlaylist scanPlaylist(RunContext ctx, SourceFile& file) {
  WindowOps& w = ctx.window;
  ReadBuffer& buffer = ctx.state.buffer();
  const std::string size = std::to_string(file.size());
  TagScanner scanner(file.path());
  ScanTexts texts;
  std::vector<std::string> lines;
  while (file.position() < file.size()) {
    const std::size_t got = file.read(buffer.data(), buffer.size());
    w.slog(std::to_string(file.position()) + "/" + size + " bytes", 1);
    if (got == 0) break;  // the file shrank while it was read
    for (std::size_t i = 0; i < got; ++i)
      if (scanner.feed(buffer[i])) {
        lines.push_back(scanner.tagLine());
        takeTag(ctx, lines.back(), texts);
      }
  }
  scanner.finish();
  return {std::move(lines), std::move(texts.playlistName)};
}

struct CloseOnExit {
  SourceFile& file;
  ~CloseOnExit() { file.close(); }
};

}  // namespace

void runReadXpl(RunContext ctx) {
  ProgramState& s = ctx.state;
  WindowOps& w = ctx.window;
  resetStreamBoxes(w);
  w.setButtonEnabled(Button::ReadXpl, false);
  w.showPage(kXplPage);

  SourceFile& file = s.source;
  file.open(w.editText(Edit::XplFile));
  const CloseOnExit closer{file};
  w.log("Open " + s.xplFileName);
  w.log("Filesize: " + std::to_string(file.size()) + " bytes");
  w.hidePlaylistLines();
  ScannedPlaylist playlist = scanPlaylist(ctx, file);
  file.close();
  s.resetStreamTables();

  showSourceTitle(ctx, playlist.lines, playlist.name);

  w.showPlaylistLines(playlist.lines);
  logRunDone(w);
  w.setButtonEnabled(Button::ReadXpl, true);
}

}  // namespace kx
