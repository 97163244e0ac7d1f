#pragma once
#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "model/boxes.h"
#include "model/window_ops.h"

namespace kx {

// The window without a screen: every control's state kept in plain fields.
// It serves the command-line front end and the tests; the log can be echoed
// to a stream as it is written.
class HeadlessWindow : public WindowOps {
 public:
  struct Box {
    bool checked = false;
    bool enabled = false;
    std::string caption;
    std::string hint;
  };
  struct Node {
    std::string text;
    TreeNode parent = -1;
  };

  // Starts as the window does after its first activation: boxes reset,
  // options checked (LPCM as WAV not), default extensions.
  explicit HeadlessWindow(std::ostream* echo = nullptr);

  void log(std::string_view text) override;
  void slog(std::string_view text, int panel) override;
  void showPage(int index) override { page = index; }
  void showBatchProgress(int current, int count) override { batchProgress = {current, count}; }

  bool boxChecked(int box) const override { return boxes.at(box).checked; }
  void setBoxChecked(int box, bool checked) override;
  bool boxEnabled(int box) const override { return boxes.at(box).enabled; }
  void setBoxEnabled(int box, bool enabled) override { boxes.at(box).enabled = enabled; }
  std::string boxCaption(int box) const override { return boxes.at(box).caption; }
  void setBoxCaption(int box, std::string_view caption) override { boxes.at(box).caption = caption; }
  void setBoxHint(int box, std::string_view hint) override { boxes.at(box).hint = hint; }

  bool optionChecked(OptionBox option) const override { return options[static_cast<int>(option)]; }
  std::string editText(Edit edit) const override { return edits[static_cast<int>(edit)]; }
  void setEditText(Edit edit, std::string_view text) override { edits[static_cast<int>(edit)] = text; }
  void setButtonEnabled(Button button, bool enabled) override { buttons[static_cast<int>(button)] = enabled; }
  bool buttonEnabled(Button button) const { return buttons[static_cast<int>(button)]; }

  void hidePlaylistLines() override {
    memo.clear();
    memoVisible = false;
  }
  void showPlaylistLines(std::span<const std::string> tagLines) override {
    memo.assign(tagLines.begin(), tagLines.end());
    memoVisible = true;
  }

  void treeClear() override {
    tree.clear();
    topOrder.clear();
  }
  TreeNode treeAddFirst(std::string_view text) override;
  TreeNode treeAddLast(std::string_view text) override;
  TreeNode treeAddChild(TreeNode parent, std::string_view text) override;
  // The tree in display order, one node per line, two blanks per level.
  std::vector<std::string> treeLines() const;

  void setSourceDialogFolder(std::string_view folder) override { sourceDialogFolder = folder; }
  void setPlaylistDialogFolder(std::string_view folder) override { playlistDialogFolder = folder; }
  void setPlaylistDialogFileName(std::string_view name) override { playlistDialogFileName = name; }

  void repaintWindow() override { ++repaints; }
  void processEvents() override;

  void setOption(OptionBox option, bool checked) { options[static_cast<int>(option)] = checked; }

  std::array<Box, kBoxCount> boxes;
  std::pair<int, int> batchProgress{0, 0};
  std::array<bool, 5> options{true, true, true, true, false};
  std::array<std::string, 6> edits{"", "", "", "mpv", "mpa", "sup"};
  std::array<bool, 8> buttons{false, false, false, true, false, true, true, false};
  std::array<std::string, 2> panels{"Ready", "Select or drop an EVO file to demux"};
  int page = kStatusPage;
  std::vector<std::string> lines;  // the Status log
  std::vector<std::string> memo;   // the tag lines mXPL shows
  bool memoVisible = true;
  std::vector<Node> tree;  // in insertion order; treeLines() gives display order
  std::vector<TreeNode> topOrder;
  std::string sourceDialogFolder, playlistDialogFolder, playlistDialogFileName;
  int repaints = 0;
  int eventRounds = 0;

  // Runs at every processEvents(): where a test or the CLI delivers a Cancel
  // click or a box change in the middle of a pass.
  std::function<void()> onProcessEvents;

 private:
  std::ostream* echo_;
};

}  // namespace kx
