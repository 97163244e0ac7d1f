#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/log_sink.h"

namespace kx {

// LpcmAsWav: Demux writes LPCM streams as WAV files (off at first start).
enum class OptionBox { Continue, FastCheck, CountFrames, Details, LpcmAsWav };
enum class Edit { EvoFile, XplFile, Workdir, VideoExt, AudioExt, SubExt };
enum class Button { Check, ReadXpl, Demux, Rebuild, Cancel, BrowseEvo, BrowseXpl, Mkv };

// Pages of the page control, by index.
inline constexpr int kStatusPage = 0;
inline constexpr int kXplPage = 4;

// Everything a run does to the window. The runs reach a front end only
// through this table; the Qt window and the headless window implement it.
class WindowOps : public LogSink {
 public:
  // Status bar panel 0 (the run's state) or 1 (progress, details).
  virtual void slog(std::string_view text, int panel) = 0;
  // The bar of a run that makes several files: file `current` (from 1) of
  // `count` is being made; a count of 0 hides it.
  virtual void showBatchProgress(int current, int count) = 0;
  virtual void showPage(int index) = 0;

  // Stream boxes, numbered as in boxes.h. Setting the checked flag to a new
  // value runs the Demux button rule, exactly as a user's click does.
  virtual bool boxChecked(int box) const = 0;
  virtual void setBoxChecked(int box, bool checked) = 0;
  virtual bool boxEnabled(int box) const = 0;
  virtual void setBoxEnabled(int box, bool enabled) = 0;
  virtual std::string boxCaption(int box) const = 0;
  virtual void setBoxCaption(int box, std::string_view caption) = 0;
  virtual void setBoxHint(int box, std::string_view hint) = 0;

  virtual bool optionChecked(OptionBox option) const = 0;
  virtual std::string editText(Edit edit) const = 0;
  virtual void setEditText(Edit edit, std::string_view text) = 0;
  virtual void setButtonEnabled(Button button, bool enabled) = 0;

  // The playlist memo mXPL only shows tag lines; Read XPL keeps its own.
  // Hiding also empties it: a reading that fails leaves no memo behind.
  virtual void hidePlaylistLines() = 0;
  virtual void showPlaylistLines(std::span<const std::string> lines) = 0;

  // The playlist tree tvXPL. Nodes are named by the handle the add calls return.
  using TreeNode = int;
  virtual void treeClear() = 0;
  virtual TreeNode treeAddFirst(std::string_view text) = 0;
  virtual TreeNode treeAddLast(std::string_view text) = 0;
  virtual TreeNode treeAddChild(TreeNode parent, std::string_view text) = 0;

  // Dialog memory that source selection updates (starting folders, the
  // playlist dialog's remembered file name). Front ends without dialogs may
  // ignore them.
  virtual void setSourceDialogFolder(std::string_view folder) = 0;
  virtual void setPlaylistDialogFolder(std::string_view folder) = 0;
  virtual void setPlaylistDialogFileName(std::string_view name) = 0;

  virtual void repaintWindow() = 0;
  // Lets the pending window events run; a Cancel click sets cancelRequested here.
  virtual void processEvents() = 0;
};

// Disables every stream box and gives it its no-stream caption; checked
// flags and hints stay as they are.
void resetStreamBoxes(WindowOps& window);

// How every run ends when nothing failed: "Done.", an empty line, the status
// bar back to "Ready".
void logRunDone(WindowOps& window);

// The Demux button rule: enabled iff at least one of the 40 boxes is checked,
// whether the box is enabled or not.
bool anyBoxChecked(const WindowOps& window);

// Whether Demux writes the stream of a box: checked and enabled. A disabled
// box holds no stream of the last reading and can not be unchecked by a
// click, whatever its checked flag says.
bool demuxesBox(const WindowOps& window, int box);
bool anyBoxDemuxed(const WindowOps& window);

}  // namespace kx
