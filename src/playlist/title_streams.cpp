#include "playlist/title_streams.h"

#include <array>
#include <span>
#include <string_view>

#include "playlist/stream_label.h"
#include "playlist/title_lines.h"
#include "playlist/xpl_attributes.h"
#include "model/boxes.h"
#include "base/paths.h"

namespace kx {

namespace {

using TreeNode = WindowOps::TreeNode;

// A playlist tag that names one of the title's tracks, and the stream table
// and boxes it marks.
struct TrackTag {
  std::string_view upperTag;
  std::string_view node;        // tree node and the word of the passed-over line
  std::string_view numberAttr;  // names the slot: number - 1
  bool described;               // two-digit slot text, description, box hint
  int boxCount;
  int (*box)(int slot);
  std::array<std::string, 8> ProgramState::*attrs;
  std::span<std::int32_t> (*slots)(ProgramState&);
};

constexpr std::array<TrackTag, 3> kTrackTags{{
    {"<VIDEO ", "Video", "track", false, 1, videoBox, &ProgramState::videoAttributes,
     [](ProgramState& s) { return std::span<std::int32_t>(s.videoIds); }},
    {"<AUDIO ", "Audio", "streamNumber", true, kAudioBoxCount, audioBox, &ProgramState::audioAttributes,
     [](ProgramState& s) { return std::span<std::int32_t>(s.audioIds); }},
    {"<SUBTITLE ", "Subtitle", "streamNumber", true, kSubpictureBoxCount, subpictureBox,
     &ProgramState::subpictureAttributes, [](ProgramState& s) { return std::span<std::int32_t>(s.subpictureIds); }},
}};

// Texts that each extraction place of the tree keeps from one tag to the
// next within one reading: a tag lacking the attribute gets what the same
// place took last. Labels keep nothing: they name files and tracks, so a
// stream never takes another stream's description.
struct TitleTexts {
  std::string name, duration;
  std::string chapterTime, chapterName;
};

struct TreeNodes {
  TreeNode info, chapter;
  std::array<TreeNode, kTrackTags.size()> streams;
};

std::string codecOf(const TrackTag& kind, RunContext ctx, std::int32_t mediaAttr) {
  const auto& attrs = ctx.state.*kind.attrs;
  if (mediaAttr >= 1 && mediaAttr <= static_cast<std::int32_t>(attrs.size())) return attrs[mediaAttr - 1];
  ctx.window.log(std::string(kind.node) + " tag with mediaAttr " + std::to_string(mediaAttr) +
                 ": no such attribute entry, the label has no codec");
  return {};
}

void takeStream(RunContext ctx, const TrackTag& kind, std::string_view line, TreeNode node) {
  WindowOps& w = ctx.window;
  const std::int32_t number = XPLattrInt(line, kind.numberAttr);
  const std::span<std::int32_t> slots = kind.slots(ctx.state);
  if (number < 1 || number > static_cast<std::int32_t>(slots.size())) {
    w.log(std::string(kind.node) + " tag with " + std::string(kind.numberAttr) + " " + std::to_string(number) +
          " passed over: no such stream slot");
    return;
  }
  const int slot = number - 1;
  if (slots[slot] != -1) return;  // a repeated number keeps the first tag's stream
  slots[slot] = 1;
  const std::string codec = codecOf(kind, ctx, XPLattrInt(line, "mediaAttr"));
  std::string description;
  if (kind.described) XPLattr(line, "description", description);
  const std::string label = streamLabel(codec, slot, kind.described, description);
  w.treeAddChild(node, label);
  w.log(label + " found!");
  if (slot >= kind.boxCount) return;
  const int box = kind.box(slot);
  w.setBoxEnabled(box, true);
  w.setBoxChecked(box, w.boxEnabled(box));
  w.setBoxCaption(box, label);
  if (kind.described) w.setBoxHint(box, label);
}

TreeNodes rebuildTree(WindowOps& w, const std::string& playlistName) {
  w.treeClear();
  TreeNodes nodes{};
  nodes.info = w.treeAddFirst("Info");
  for (std::size_t k = 0; k < kTrackTags.size(); ++k) nodes.streams[k] = w.treeAddLast(kTrackTags[k].node);
  nodes.chapter = w.treeAddLast("Chapter");
  if (!playlistName.empty()) w.treeAddChild(nodes.info, "Title: " + playlistName);
  return nodes;
}

void takeLine(RunContext ctx, const std::string& line, TitleTexts& texts, const TreeNodes& nodes) {
  WindowOps& w = ctx.window;
  const std::string upper = upperAscii(line);
  if (upper.find("<TITLE ") != std::string::npos) {
    XPLattr(line, "displayName", texts.name);
    XPLattr(line, "titleDuration", texts.duration);
    w.treeAddChild(nodes.info, "Name: " + texts.name);
    w.treeAddChild(nodes.info, "Duration: " + texts.duration);
  }
  for (std::size_t k = 0; k < kTrackTags.size(); ++k)
    if (upper.find(kTrackTags[k].upperTag) != std::string::npos) takeStream(ctx, kTrackTags[k], line, nodes.streams[k]);
  if (upper.find("<CHAPTER ") != std::string::npos) {
    XPLattr(line, "titleTimeBegin", texts.chapterTime);
    XPLattr(line, "displayName", texts.chapterName);
    w.treeAddChild(nodes.chapter, texts.chapterTime + ": " + texts.chapterName);
  }
}

}  // namespace

void showSourceTitle(RunContext ctx, std::vector<std::string>& lines, const std::string& playlistName) {
  // Line 0 can not lie inside a title: a mention there counts as none.
  const int match = firstMention(lines, ctx.state.evoBaseName, 0);
  if (match <= 0) return;
  const TitleLines title = titleAround(lines, match);
  lines.erase(lines.begin() + title.last + 1, lines.end());
  lines.erase(lines.begin(), lines.begin() + title.first);
  const TreeNodes nodes = rebuildTree(ctx.window, playlistName);
  TitleTexts texts;
  for (const std::string& line : lines) takeLine(ctx, line, texts, nodes);
}

}  // namespace kx
