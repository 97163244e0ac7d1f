#include "main_form.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <exception>
#include <array>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "base/time_text.h"
#include "disc/title_listing.h"
#include "error_box.h"
#include "logo_widget.h"
#include "playlist/playlist_reader.h"
#include "runs/demux_run.h"
#include "runs/matroska_batch.h"
#include "runs/matroska_run.h"
#include "runs/output_names.h"
#include "runs/rebuild_run.h"
#include "scan/read_evo_run.h"
#include "settings_store.h"
#include "base/paths.h"
#include "model/run_flags.h"
#include "model/source_selection.h"

namespace kx {

QIcon applicationIcon() {
  QIcon builtIn;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) builtIn.addFile(QStringLiteral(":/icons/kestrix-%1.png").arg(size));
  return QIcon::fromTheme(QStringLiteral("kestrix"), builtIn);
}

TfMain::TfMain(QWidget* parent)
    : QMainWindow(parent),
      c_(buildForm(*this)),
      ops_(*this, c_),
      cancelQuestion_(QString::fromLatin1(kCancelQuestion)) {
  setObjectName(QStringLiteral("fMain"));
  setWindowTitle(QStringLiteral("Kestrix " KESTRIX_VERSION " (based on Varnholt's demux 0.6)"));
  setWindowIcon(applicationIcon());
  // The layout's size, or more where the window's font needs it: the boxes
  // take two long playlist labels side by side (settings may change it).
  ensurePolished();
  resize(sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
  setMinimumSize(kMinOuterWidth - 8, kMinOuterHeight - 34);  // until the real frame is known
  setAcceptDrops(true);                                      // FormShow: the window takes dropped files

  prompts.confirmCancel = [this] {
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kApplicationTitle), cancelQuestion_,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  };
  prompts.confirmReplace = [this](const QString& file) {
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kApplicationTitle),
                    QStringLiteral("%1 is there already. Replace it?").arg(file), QMessageBox::Yes | QMessageBox::No,
                    this);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  };
  prompts.askExisting = [this](const QStringList& files) {
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kApplicationTitle),
                    QStringLiteral("These Matroska files are there already:\n%1").arg(files.join(QLatin1Char('\n'))),
                    QMessageBox::NoButton, this);
    QPushButton* replace = box.addButton(QStringLiteral("&Replace all"), QMessageBox::DestructiveRole);
    QPushButton* skip = box.addButton(QStringLiteral("&Skip existing"), QMessageBox::AcceptRole);
    box.setEscapeButton(box.addButton(QStringLiteral("S&top"), QMessageBox::RejectRole));
    box.setDefaultButton(skip);
    box.exec();
    if (box.clickedButton() == replace) return ExistingFiles::ReplaceAll;
    return box.clickedButton() == skip ? ExistingFiles::SkipExisting : ExistingFiles::Stop;
  };
  prompts.showError = [this](const QString& text) { showErrorBox(this, text); };
  prompts.runFileDialog = [](QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; };

  // A close asked for during a run cancels every phase that is left of it,
  // also those that clear the flag as they begin: as Ctrl-C does in the CLI.
  ops_.afterEvents = [this] {
    if (closePending_) state_.cancelRequested = true;
  };
  // Esc is Cancel during a run; Enter presses the focused button as Space
  // does (a main window has no default button to take it).
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
    if (c_.bCancel->isEnabled()) c_.bCancel->click();
  });
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this] {
      auto* button = qobject_cast<QAbstractButton*>(focusWidget());
      if (button && button->isEnabled()) button->click();
    });
  connect(c_.bbEVO, &QToolButton::clicked, this, &TfMain::bbEVOClick);
  connect(c_.bbXPL, &QToolButton::clicked, this, &TfMain::bbXPLClick);
  connect(c_.bCheck, &QPushButton::clicked, this, &TfMain::bCheckClick);
  connect(c_.bReadXPL, &QPushButton::clicked, this, &TfMain::bReadXPLClick);
  connect(c_.bDemux, &QPushButton::clicked, this, &TfMain::bDemuxClick);
  connect(c_.bRebuild, &QPushButton::clicked, this, &TfMain::bRebuildClick);
  connect(c_.bMkv, &QPushButton::clicked, this, &TfMain::bMkvClick);
  connect(c_.bCancel, &QPushButton::clicked, this, &TfMain::bCancelClick);
  // Every change of a checked flag, by the user or by a run.
  for (QCheckBox* box : c_.boxes) connect(box, &QCheckBox::toggled, this, &TfMain::boxToggled);
  connect(c_.lvTitles, &QTreeWidget::itemSelectionChanged, this, &TfMain::lvTitlesSelect);
  connect(c_.lvTitles, &QTreeWidget::itemChanged, this, [this] {
    if (!runActive_) updateMkvButton();
  });
  connect(c_.splXPL, &QSplitter::splitterMoved, this, [this] { treeWidth_ = c_.splXPL->sizes().value(0); });
}

void TfMain::setTreeWidth(int width) {
  treeWidth_ = width;
  const int total = std::max(c_.splXPL->width(), width + 50);
  c_.splXPL->setSizes({width, total - width});
}

void TfMain::guarded(const std::function<void()>& handler) {
  QString failure;
  try {
    handler();
    return;
  } catch (const std::exception& e) {
    failure = errorBoxText(e.what());
  }
  prompts.showError(failure);
}

TfMain::RunEnd TfMain::startRun(const std::function<void(RunContext)>& run, QWidget& starter) {
  if (runActive_) return RunEnd::NotStarted;  // one run at a time: they share the source stream and the buffer
  runActive_ = true;
  cancelQuestion_ = QString::fromLatin1(&starter == c_.bMkv ? kMatroskaCancelQuestion : kCancelQuestion);
  // Off the buttons that are about to be disabled, so that the focus does
  // not fall into a path field with all its text selected.
  c_.PageControl->setFocus(Qt::OtherFocusReason);
  ops_.setRunActive(true);
  QString failure;
  RunEnd end = RunEnd::Finished;
  try {
    run(ctx());
  } catch (const DiskFullError& e) {
    lastFailure_ = e.what();
    end = RunEnd::DiskFull;
  } catch (const std::exception& e) {
    lastFailure_ = e.what();
    end = RunEnd::Failed;
  }
  if (end != RunEnd::Finished) failure = errorBoxText(lastFailure_);
  runActive_ = false;
  ops_.setRunActive(false);
  showStateAfterRun(starter, end);
  if (starter.isEnabled()) starter.setFocus(Qt::OtherFocusReason);  // where the user left it
  if (!failure.isEmpty()) prompts.showError(failure);
  if (closePending_) close();
  return end;
}

// However the run ended (done, failed, cancelled, the disk full), the
// buttons and the status bar show what can be done now, not what the run
// left them at. Demux keeps its old rule: after a Rebuild or a failed Demux
// it waits for a click on a stream box.
void TfMain::showStateAfterRun(const QWidget& starter, RunEnd end) {
  ops_.slog("Ready", 0);
  ops_.slog("", 1);
  ops_.setButtonEnabled(Button::Cancel, false);
  const bool demuxWaits = &starter == c_.bRebuild || (&starter == c_.bDemux && end != RunEnd::Finished);
  ops_.setButtonEnabled(Button::Demux, !demuxWaits && anyBoxChecked(ops_));
  ops_.setButtonEnabled(Button::Mkv, true);
  updateMkvButton();
}

// Demux and Rebuild read the EVO file named in the source field, and so
// does Matroska without a title; empty when there is one, else what the
// user has to do first.
std::string TfMain::missingSource() const {
  if (!c_.eEVOfile->text().isEmpty()) return {};
  if (chosenTitle())
    return "Demux and Rebuild work on EVO files: choose or drop an EVO file first (Matroska makes the picked title)";
  return "Choose or drop an EVO file first";
}

// Says what is missing in the log and the status bar; true when something is.
bool TfMain::sayWhatIsMissing() {
  const std::string missing = missingSource();
  if (missing.empty()) return false;
  ops_.log(missing + ".");
  ops_.slog(missing, 1);
  return true;
}

// Read EVO and Read XPL label the boxes by the source's streams: a title
// picked before is no longer what the boxes show, so the source is what
// Matroska makes again.
void TfMain::bCheckClick() {
  c_.lvTitles->clearSelection();
  startRun(&kx::runReadEvo, *c_.bCheck);
}
void TfMain::bReadXPLClick() {
  c_.lvTitles->clearSelection();
  startRun(&kx::runReadXpl, *c_.bReadXPL);
}
void TfMain::bDemuxClick() {
  if (!sayWhatIsMissing()) startRun(&kx::runDemux, *c_.bDemux);
}
void TfMain::bRebuildClick() {
  if (!sayWhatIsMissing()) startRun(&kx::runRebuild, *c_.bRebuild);
}
// The titles checked on the XPL page, each its own file, else the title
// picked, else the source. The picked title takes the tracks the boxes show
// for it; every other title all of its own.
void TfMain::bMkvClick() {
  std::vector<const DiscTitle*> titles = checkedTitles();
  const DiscTitle* picked = chosenTitle();
  if (titles.empty() && picked) titles.push_back(picked);
  MatroskaOptions options;
  options.mayReplace = [this](const std::string& file) { return prompts.confirmReplace(QString::fromUtf8(file)); };
  if (titles.empty()) {
    if (!sayWhatIsMissing()) startRun([&options](RunContext ctx) { kx::runMatroska(ctx, options); }, *c_.bMkv);
    return;
  }
  const std::string folder = titleOutputFolder();
  if (titles.size() == 1) {
    const DiscTitle& title = *titles.front();
    if (&title != picked) showTitleTracks(ctx(), title);
    options.output = matroskaFileIn(folder, title.name());
    options.title = MatroskaTitle{disc_->location.playlist, title};
    // A title that failed is not offered again; a full disk is no fault of it.
    if (startRun([&options](RunContext ctx) { kx::runMatroska(ctx, options); }, *c_.bMkv) == RunEnd::Failed) {
      titleFailures_[title.number] = lastFailure_;
      updateMkvButton();
    }
    return;
  }
  MatroskaBatch batch;
  batch.playlist = disc_->location.playlist;
  for (const DiscTitle* title : titles) batch.titles.push_back(*title);
  batch.outputFolder = folder;
  if (!askAboutExistingFiles(batch)) return;
  std::array<bool, kBoxCount> pickedTracks{};
  for (int box = 0; box < kBoxCount; ++box) pickedTracks[static_cast<std::size_t>(box)] = ops_.boxChecked(box);
  const int pickedNumber = picked ? picked->number : -1;
  batch.chooseTracks = [pickedTracks, pickedNumber](RunContext ctx, const DiscTitle& title) {
    showTitleTracks(ctx, title);
    if (title.number != pickedNumber) return;
    for (int box = 0; box < kBoxCount; ++box)
      ctx.window.setBoxChecked(box, pickedTracks[static_cast<std::size_t>(box)]);
  };
  startRun([&batch](RunContext ctx) { kx::runMatroskaBatch(ctx, batch); }, *c_.bMkv);
  // The boxes show the picked title again, as the user left them.
  if (picked) guarded([&] { batch.chooseTracks(ctx(), *picked); });
}

// Asks once about the batch's files that are there already; false when the
// user stops the batch before it begins.
bool TfMain::askAboutExistingFiles(MatroskaBatch& batch) {
  QStringList existing;
  for (const std::string& file : batchOutputs(batch))
    if (fileExists(file)) existing << QString::fromUtf8(file);
  if (existing.isEmpty()) return true;
  switch (prompts.askExisting(existing)) {
    case ExistingFiles::ReplaceAll: return true;
    case ExistingFiles::SkipExisting: batch.skipExisting = true; return true;
    case ExistingFiles::Stop: break;
  }
  ops_.log("No title is made: the Matroska files there already are kept.");
  return false;
}

std::vector<const DiscTitle*> TfMain::checkedTitles() const {
  std::vector<const DiscTitle*> titles;
  if (!disc_ || c_.lvTitles->isHidden()) return titles;
  for (int row = 0; row < c_.lvTitles->topLevelItemCount(); ++row)
    if (c_.lvTitles->topLevelItem(row)->checkState(0) == Qt::Checked &&
        static_cast<std::size_t>(row) < disc_->playlist.titles.size())
      titles.push_back(&disc_->playlist.titles[static_cast<std::size_t>(row)]);
  return titles;
}

// The output folder, else the folder that holds the disc folder: a title's
// file goes beside the disc as a source's goes beside the source.
std::string TfMain::titleOutputFolder() const {
  const std::string folder = c_.eWorkdir->text().toUtf8().toStdString();
  if (!folder.empty()) return folder;
  return folderPart(withoutTrailingSeparators(disc_->location.root));
}

const DiscTitle* TfMain::chosenTitle() const {
  if (!disc_ || c_.lvTitles->isHidden()) return nullptr;
  const QList<QTreeWidgetItem*> selected = c_.lvTitles->selectedItems();
  if (selected.isEmpty()) return nullptr;
  const auto index = static_cast<std::size_t>(c_.lvTitles->indexOfTopLevelItem(selected.first()));
  return index < disc_->playlist.titles.size() ? &disc_->playlist.titles[index] : nullptr;
}

// Why Matroska would refuse the title before reading it, or why it failed
// when it was made alone; empty when neither.
std::string TfMain::whyNotMakeable(const DiscTitle& title) const {
  try {
    checkTitle(title);
  } catch (const Error& e) {
    return e.what();
  }
  const auto failed = titleFailures_.find(title.number);
  return failed == titleFailures_.end() ? std::string() : failed->second;
}

// Lists the disc's titles on the XPL page, the main one marked; none is
// picked, so that a playlist dropped to label a source leaves the Matroska
// button making that source.
void TfMain::takeDisc(const std::string& path, bool checkMain) {
  disc_ = openDisc(path, std::nullopt, ops_);
  titleFailures_.clear();
  const std::vector<DiscTitle>& titles = disc_->playlist.titles;
  const std::size_t main = mainTitleIndex(titles);
  QTreeWidget& list = *c_.lvTitles;
  {
    const QSignalBlocker quiet(list);
    list.clear();
    for (std::size_t i = 0; i < titles.size(); ++i) {
      const DiscTitle& title = titles[i];
      auto* item = new QTreeWidgetItem(QStringList{
          QString::number(title.number), QString::fromUtf8(title.name() + (i == main ? " (main)" : "")),
          QString::fromUtf8(timeText(title.duration)), QString::fromUtf8(clipsText(title, disc_->playlist))});
      // A title that can not be made can not be checked: it is greyed, and
      // its last column and tooltip say why.
      if (const std::string why = whyNotMakeable(title); !why.empty()) {
        item->setText(4, QString::fromUtf8(why));
        item->setToolTip(1, QString::fromUtf8(why));
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        for (int column = 0; column < list.columnCount(); ++column)
          item->setForeground(column, list.palette().brush(QPalette::Disabled, QPalette::Text));
      } else {
        item->setToolTip(1, item->text(1));  // whole, where the column elides it
        item->setCheckState(0, checkMain && i == main ? Qt::Checked : Qt::Unchecked);
      }
      list.addTopLevelItem(item);
    }
    for (int column = 0; column < list.columnCount(); ++column) list.resizeColumnToContents(column);
  }
  list.show();
  ops_.log(std::to_string(titles.size()) + (titles.size() == 1 ? " title" : " titles") + " in " +
           disc_->location.playlist +
           ": check those to make on the XPL page, and Matroska makes each into its own file.");
  // The window shows which disc and playlist its titles come from.
  ops_.setEditText(Edit::XplFile, disc_->location.playlist);
  playlistPathChanged(ctx());
  ops_.slog("Disc " + disc_->location.root + ": check the titles to make on the XPL page", 0);
  ops_.showPage(kXplPage);
  // The main title checked is picked too, so the boxes show its tracks.
  QTreeWidgetItem* mainItem = main < titles.size() ? list.topLevelItem(static_cast<int>(main)) : nullptr;
  if (checkMain && mainItem && mainItem->checkState(0) == Qt::Checked) mainItem->setSelected(true);
  updateMkvButton();
}

// A source chosen after a disc is what the Matroska button makes again.
void TfMain::forgetDisc() {
  disc_.reset();
  c_.lvTitles->clear();
  c_.lvTitles->hide();
}

// The boxes show the picked title's tracks, checked, and the Matroska
// button follows the title: enabled when it can be made, whatever a run
// before left it as.
void TfMain::lvTitlesSelect() {
  if (runActive_) return;
  if (const DiscTitle* title = chosenTitle()) {
    guarded([&] { showTitleTracks(ctx(), *title); });
    ops_.log("Title " + std::to_string(title->number) + " \"" + title->name() + "\" is picked.");
  }
  updateMkvButton();
}

// Off only for a picked title that can not be made, with none checked:
// else the button makes the checked titles, the picked one or the source.
void TfMain::updateMkvButton() {
  if (!disc_ || c_.lvTitles->isHidden()) return;
  const DiscTitle* picked = chosenTitle();
  ops_.setButtonEnabled(Button::Mkv, !checkedTitles().empty() || !picked || whyNotMakeable(*picked).empty());
}

void TfMain::bCancelClick() {
  kx::requestCancel(state_, [this] { return prompts.confirmCancel(); });
}

void TfMain::boxToggled() { ops_.setButtonEnabled(Button::Demux, anyBoxChecked(ops_)); }

namespace {
// Shows a file dialog from what it remembers; the name it ends up holding
// is the new file name, whether the user chose one or not.
QString browse(QFileDialog& dialog, FileDialogMemory& memory, const std::function<bool(QFileDialog&)>& run) {
  dialog.setDirectory(memory.folder);
  if (!memory.fileName.isEmpty()) dialog.selectFile(QFileInfo(memory.fileName).fileName());
  if (run(dialog)) memory.fileName = dialog.selectedFiles().value(0);
  // A bare name (the playlist that the folder rule guessed) is that name in
  // the dialog's folder: closing the dialog must not lose the guessed folder.
  const std::string name = memory.fileName.toUtf8().toStdString();
  if (!name.empty() && folderPart(name).empty() && !memory.folder.isEmpty())
    return QString::fromUtf8(withTrailingSeparator(memory.folder.toUtf8().toStdString()) + name);
  return memory.fileName;
}
}  // namespace

void TfMain::bbEVOClick() {
  if (runActive_) return;
  guarded([this] {
    ops_.sourceDialog.folder = QString::fromUtf8(state_.evoDir);
    QFileDialog dialog(this, QStringLiteral("Choose the EVO file to demux"));
    dialog.setNameFilters({QStringLiteral("EVOB files (HD DVD) (*.evo)"), QStringLiteral("VOB files (DVD) (*.vob)")});
    dialog.setDefaultSuffix(QStringLiteral("EVO"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontResolveSymlinks);
    c_.eEVOfile->setText(browse(dialog, ops_.sourceDialog, prompts.runFileDialog));
    forgetDisc();
    sourcePathChanged(ctx());
  });
}

void TfMain::bbXPLClick() {
  if (runActive_) return;
  guarded([this] {
    ops_.playlistDialog.folder = QString::fromUtf8(state_.xplDir);
    QFileDialog dialog(this);
    dialog.setNameFilter(QStringLiteral("XPL (VPLST000.XPL)"));
    dialog.setDefaultSuffix(QStringLiteral("xpl"));
    c_.eXPLfile->setText(browse(dialog, ops_.playlistDialog, prompts.runFileDialog));
    playlistPathChanged(ctx());
    listTitlesOf(c_.eXPLfile->text().toUtf8().toStdString());
  });
}

// A dropped folder is a disc: its titles are listed. A playlist is also
// taken for Read XPL, and an EVO file makes the source the file again.
void TfMain::WMDropFiles(const QString& firstFile) {
  if (runActive_) return;
  const std::string path = firstFile.toUtf8().toStdString();
  guarded([&] {
    if (folderExists(path)) return takeDisc(path, true);
    const std::string extension = upperAscii(extensionPart(path));
    if (extension == ".EVO" || extension == ".VOB") forgetDisc();
    takeDroppedFile(ctx(), path);
    if (extension == ".XPL") listTitlesOf(path);
  });
}

// A playlist chosen for Read XPL lists its titles too; one that holds none
// (or is not there yet) only says so in the log.
void TfMain::listTitlesOf(const std::string& playlist) {
  if (!fileExists(playlist)) return;
  try {
    takeDisc(playlist, false);
  } catch (const std::exception& e) {
    forgetDisc();
    ops_.log(std::string("No titles are listed: ") + e.what());
  }
}

void TfMain::dragEnterEvent(QDragEnterEvent* event) {
  if (!runActive_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfMain::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty()) return;
  event->acceptProposedAction();
  WMDropFiles(urls.first().toLocalFile());  // the first file only
}

// The outer size may not shrink below 370 x 380, whatever the frame adds.
void TfMain::fitMinimumSize() {
  const int frameWidth = frameGeometry().width() - width();
  const int frameHeight = frameGeometry().height() - height();
  setMinimumSize(kMinOuterWidth - frameWidth, kMinOuterHeight - frameHeight);
}

// Loading the settings and resetting the boxes once: doing it at every
// activation would wipe the user's changes each time a dialog closes.
void TfMain::FormActivate() {
  fitMinimumSize();
  const std::string evoDir = state_.evoDir, xplDir = state_.xplDir;
  guarded([this] {
    settingsLoaded_ = true;  // a bad value stops nothing else from loading
    loadSettings(*this);
    resetStreamBoxes(ops_);
    // A title picked before the window was first activated (no window
    // manager, focus-stealing prevention) keeps its tracks in the boxes.
    if (const DiscTitle* title = chosenTitle()) showTitleTracks(ctx(), *title);
  });
  // The browse dialogs open where a file taken already lies, not in the
  // folders stored last time.
  if (startFileTakenEarly_) state_.evoDir = evoDir, state_.xplDir = xplDir;
  takeStartFile();
}

// A window that the desktop does not activate (focus-stealing prevention,
// no window manager, opened behind another) would never take its start
// file at an activation, so it is taken once the event loop runs as well;
// whichever comes first takes it.
void TfMain::FormShow() {
  QTimer::singleShot(0, this, [this] { takeStartFile(); });
}

void TfMain::takeStartFile() {
  if (startFile_.isEmpty()) return;
  startFileTakenEarly_ = !activated_;
  WMDropFiles(std::exchange(startFile_, QString()));
}

void TfMain::FormResize() { c_.imLogo->move(logoLeft(frameGeometry().width()), 0); }

bool TfMain::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  if (event->type() == QEvent::WindowActivate && !activated_) {
    activated_ = true;
    FormActivate();
  }
  return handled;
}

void TfMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!std::exchange(shown_, true)) FormShow();
}

void TfMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

// Closing during a run cancels it (a batch with it); the window closes once
// the run has returned and closed its files.
void TfMain::closeEvent(QCloseEvent* event) {
  if (runActive_) {
    state_.cancelRequested = true;
    closePending_ = true;
    event->ignore();
    return;
  }
  closePending_ = false;
  // A window closed before its settings were loaded holds only defaults,
  // which would overwrite the user's.
  if (settingsLoaded_) guarded([this] { saveSettings(*this); });
  event->accept();
}

}  // namespace kx
