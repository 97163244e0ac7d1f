#pragma once
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "form_controls.h"
#include "model/window_ops.h"

class QTreeWidgetItem;
class QWidget;

namespace kx {

// What a file dialog remembers between uses: its starting folder and the
// last file name it held.
struct FileDialogMemory {
  QString folder;
  QString fileName;
};

// The window operations on the Qt controls of fMain. Texts cross the core
// boundary as UTF-8 byte strings.
class QtWindowOps : public WindowOps {
 public:
  QtWindowOps(QWidget& window, FormControls& controls);

  void log(std::string_view text) override;
  void slog(std::string_view text, int panel) override;
  void showBatchProgress(int current, int count) override;
  void showPage(int index) override;

  bool boxChecked(int box) const override;
  void setBoxChecked(int box, bool checked) override;
  bool boxEnabled(int box) const override;
  void setBoxEnabled(int box, bool enabled) override;
  std::string boxCaption(int box) const override;
  void setBoxCaption(int box, std::string_view caption) override;
  void setBoxHint(int box, std::string_view hint) override;

  bool optionChecked(OptionBox option) const override;
  std::string editText(Edit edit) const override;
  void setEditText(Edit edit, std::string_view text) override;
  void setButtonEnabled(Button button, bool enabled) override;

  void hidePlaylistLines() override;
  void showPlaylistLines(std::span<const std::string> lines) override;

  void treeClear() override;
  TreeNode treeAddFirst(std::string_view text) override;
  TreeNode treeAddLast(std::string_view text) override;
  TreeNode treeAddChild(TreeNode parent, std::string_view text) override;

  void setSourceDialogFolder(std::string_view folder) override;
  void setPlaylistDialogFolder(std::string_view folder) override;
  void setPlaylistDialogFileName(std::string_view name) override;

  void repaintWindow() override;
  void processEvents() override;

  // While a run is active every control that starts work is disabled, and
  // so are the 40 stream boxes: the run took their state when it began. The
  // enabled flags the runs set are kept and come back when it ends.
  void setRunActive(bool active);
  bool buttonWanted(Button button) const { return wanted_[static_cast<std::size_t>(button)]; }
  // The width slog gave a panel (the last panel is drawn to the bar's edge).
  int panelWidth(int panel) const { return panelWidth_.at(static_cast<std::size_t>(panel)); }

  FileDialogMemory sourceDialog;
  FileDialogMemory playlistDialog;
  // Runs after the events that processEvents() let through.
  std::function<void()> afterEvents;

 private:
  QWidget* buttonWidget(Button button) const;
  void showBoxTip(int box);
  void applyButton(Button button);
  void applyBox(int box);

  QWidget& window_;
  FormControls& c_;
  bool runActive_ = false;
  std::array<bool, 8> wanted_{};
  std::array<bool, kBoxCount> boxWanted_{};
  bool mkvmergeFound_ = false;
  std::array<int, 2> panelWidth_{40, 50};
  bool logEmpty_ = true;
  std::vector<QTreeWidgetItem*> nodes_;
  // A box shows its hint as its tooltip, or its caption when it has none,
  // so that a label too long for its box can always be read whole.
  std::array<QString, kBoxCount> boxHints_;
};

// Appends one line to a memo; `first` says the memo holds no line yet.
void appendMemoLine(QPlainTextEdit& memo, const QString& line, bool first);

}  // namespace kx
