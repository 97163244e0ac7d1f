#pragma once
#include <QMainWindow>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "disc/disc_folder.h"
#include "form_controls.h"
#include "qt_window_ops.h"
#include "model/program_state.h"
#include "model/run_context.h"
#include "runs/matroska_batch.h"

class QFileDialog;
class QIcon;

namespace kx {

// The program's icon: the desktop theme's when Kestrix is installed, the
// built-in one otherwise.
QIcon applicationIcon();

// fMain: the one window. It owns the program state and runs every handler on
// the window's thread; a run occupies the handler until it returns.
class TfMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfMain(QWidget* parent = nullptr);

  // What to do with a batch's Matroska files that are there already.
  enum class ExistingFiles { ReplaceAll, SkipExisting, Stop };

  // The boxes the window puts in front of the user; replaceable so that a
  // test can answer them.
  struct Prompts {
    std::function<bool()> confirmCancel;                      // true for Yes
    std::function<bool(const QString& file)> confirmReplace;  // true: replace the file there
    std::function<ExistingFiles(const QStringList& files)> askExisting;
    std::function<void(const QString&)> showError;    // the error box
    std::function<bool(QFileDialog&)> runFileDialog;  // true when a file was chosen
  } prompts;

  FormControls& controls() { return c_; }
  QtWindowOps& ops() { return ops_; }
  ProgramState& state() { return state_; }
  RunContext ctx() { return {state_, ops_}; }
  bool runActive() const { return runActive_; }
  // What Cancel asks during the running run's writing passes.
  QString cancelQuestion() const { return cancelQuestion_; }

  // Width of the playlist tree, kept also while its page was never shown.
  int treeWidth() const { return treeWidth_; }
  void setTreeWidth(int width);

  // A file named at start is taken as a drop right after the first
  // activation, or once the window is shown and the event loop runs when
  // the desktop does not activate it.
  void setStartFile(const QString& path) { startFile_ = path; }

  // Handlers, named after their controls and events.
  void bbEVOClick();
  void bbXPLClick();
  void bCheckClick();
  void bReadXPLClick();
  void bDemuxClick();
  void bRebuildClick();
  void bMkvClick();
  void bCancelClick();
  void boxToggled();
  void lvTitlesSelect();
  void WMDropFiles(const QString& firstFile);
  void FormActivate();
  void FormShow();
  void FormResize();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Runs a handler; an error leaving it ends up in the error box.
  void guarded(const std::function<void()>& handler);
  // How a run ended: a full disk is no fault of the title being made.
  enum class RunEnd { NotStarted, Finished, Failed, DiskFull };
  RunEnd startRun(const std::function<void(RunContext)>& run, QWidget& starter);
  void showStateAfterRun(const QWidget& starter, RunEnd end);
  std::string missingSource() const;
  bool sayWhatIsMissing();
  void takeDisc(const std::string& path, bool checkMain);
  void forgetDisc();
  void listTitlesOf(const std::string& playlist);
  const DiscTitle* chosenTitle() const;
  std::string whyNotMakeable(const DiscTitle& title) const;
  std::vector<const DiscTitle*> checkedTitles() const;
  bool askAboutExistingFiles(MatroskaBatch& batch);
  std::string titleOutputFolder() const;
  void updateMkvButton();
  void fitMinimumSize();
  void takeStartFile();

  ProgramState state_;
  FormControls c_;
  QtWindowOps ops_;
  int treeWidth_ = kTreeWidth;
  bool shown_ = false;
  bool activated_ = false;
  bool settingsLoaded_ = false;
  bool startFileTakenEarly_ = false;  // before the first activation
  bool runActive_ = false;
  bool closePending_ = false;
  QString startFile_;
  QString cancelQuestion_;
  std::optional<Disc> disc_;  // the disc whose titles the XPL page lists
  // Why a title of that disc failed when it was made alone, by its number:
  // the button does not offer it again until another disc is opened.
  std::map<int, std::string> titleFailures_;
  std::string lastFailure_;  // the error that ended the last run
};

}  // namespace kx
