/*
 * Carries out the core's window operations on the Qt controls, turning UTF-8 text into QString on
 * the way in and back on the way out. What a caller wants enabled is kept apart from what the
 * widget shows: the setters store a flag, and applyButton or applyBox combines it with the run
 * state before touching the widget. The constructor takes the first flags from the widgets
 * themselves, so the controls must exist by then. Tree items are handed out as numbers into
 * nodes_, which hold until treeClear.
 */
#include "qt_window_ops.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>

#include "runs/matroska_run.h"

namespace kx {

namespace {
// The length is passed along because a string_view need not end in a zero byte.
QString fromCore(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string toCore(const QString& text) { return text.toUtf8().toStdString(); }
}  // namespace

void appendMemoLine(QPlainTextEdit& memo, const QString& line, bool first) {
  QTextCursor cursor(memo.document());
  cursor.movePosition(QTextCursor::End);
  // The new block is opened before the text, not after it, so the memo never ends in an empty
  // line. An empty document already has one block, which the first line fills.
  if (!first) cursor.insertBlock();
  cursor.insertText(line);
  memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->maximum());
}

QtWindowOps::QtWindowOps(QWidget& window, FormControls& controls) : window_(window), c_(controls) {
  for (Button b : {Button::Check, Button::ReadXpl, Button::Demux, Button::Rebuild, Button::Cancel, Button::BrowseEvo,
                   Button::BrowseXpl})
    wanted_[static_cast<std::size_t>(b)] = buttonWidget(b)->isEnabled();
  for (int box = 0; box < kBoxCount; ++box) {
    boxWanted_[static_cast<std::size_t>(box)] = c_.boxes[static_cast<std::size_t>(box)]->isEnabled();
    boxHints_[static_cast<std::size_t>(box)] = c_.boxes[static_cast<std::size_t>(box)]->toolTip();  // design hints
    showBoxTip(box);
  }
  // The Matroska button follows the Demux rule, and needs mkvmerge.
  wanted_[static_cast<std::size_t>(Button::Mkv)] = true;
  // Asked once, here: the button goes by this answer for as long as the object lives.
  mkvmergeFound_ = mkvmergeAvailable();
  applyHint(*c_.bMkv, QString::fromLatin1(mkvmergeFound_ ? kMkvHint : kMkvmergeMissing));
  applyButton(Button::Mkv);
}

// The flag, not the memo's text, tells whether a line is there. After log("") the text is still
// empty, yet the next line goes below the blank one.
void QtWindowOps::log(std::string_view text) {
  appendMemoLine(*c_.mMessage, fromCore(text), logEmpty_);
  logEmpty_ = false;
}

void QtWindowOps::slog(std::string_view text, int panel) {
  QLabel& label = *c_.panels.at(static_cast<std::size_t>(panel));
  const QString shown = QLatin1Char(' ') + fromCore(text);
  label.setText(shown);
  // The spare letter's width keeps the text off the panel's edge; the leading space is measured
  // with it.
  const int width = c_.StatusBar->fontMetrics().horizontalAdvance(shown + QLatin1Char('a'));
  panelWidth_[static_cast<std::size_t>(panel)] = width;
  if (panel == 0) label.setFixedWidth(width);
  if (panel == 1) c_.StatusBar->setToolTip(fromCore(text));
  // Shown at once: a run keeps the event loop busy.
  if (QLayout* layout = c_.StatusBar->layout()) layout->activate();
  c_.StatusBar->repaint();
}

// The bar counts the files finished; its text names the one being made.
void QtWindowOps::showBatchProgress(int current, int count) {
  QProgressBar& bar = *c_.pbBatch;
  bar.setVisible(count > 0);
  if (count <= 0) return;
  bar.setRange(0, count);
  // current counts from 1. For title 3 of 5 the value is 2, so the bar stands at 40% while the
  // text says "Title 3 of 5".
  bar.setValue(current - 1);
  bar.setFormat(QStringLiteral("Title %1 of %2").arg(current).arg(count));
  bar.repaint();
}

void QtWindowOps::showPage(int index) { c_.PageControl->setCurrentIndex(index); }

bool QtWindowOps::boxChecked(int box) const { return c_.boxes.at(static_cast<std::size_t>(box))->isChecked(); }
// The box's toggled signal runs boxToggled, as a user's click does.
void QtWindowOps::setBoxChecked(int box, bool checked) {
  // Qt sends toggled on a change only, so giving a box the state it already has runs no handler.
  c_.boxes.at(static_cast<std::size_t>(box))->setChecked(checked);
}
// A run sees the flag it set: the box itself stays disabled until the run ends.
bool QtWindowOps::boxEnabled(int box) const { return boxWanted_.at(static_cast<std::size_t>(box)); }
void QtWindowOps::setBoxEnabled(int box, bool enabled) {
  boxWanted_.at(static_cast<std::size_t>(box)) = enabled;
  applyBox(box);
}
// A box is enabled when its flag is set and no run is active. Call this after changing either.
void QtWindowOps::applyBox(int box) {
  c_.boxes.at(static_cast<std::size_t>(box))->setEnabled(boxWanted_.at(static_cast<std::size_t>(box)) && !runActive_);
}
std::string QtWindowOps::boxCaption(int box) const {
  return toCore(c_.boxes.at(static_cast<std::size_t>(box))->text());
}
void QtWindowOps::setBoxCaption(int box, std::string_view caption) {
  c_.boxes.at(static_cast<std::size_t>(box))->setText(fromCore(caption));
  // A box without a hint shows its caption as the tooltip, which has to follow the new text.
  showBoxTip(box);
}
void QtWindowOps::setBoxHint(int box, std::string_view hint) {
  boxHints_.at(static_cast<std::size_t>(box)) = fromCore(hint);
  showBoxTip(box);
}
void QtWindowOps::showBoxTip(int box) {
  QCheckBox& checkBox = *c_.boxes.at(static_cast<std::size_t>(box));
  const QString& hint = boxHints_.at(static_cast<std::size_t>(box));
  if (hint.isEmpty())
    checkBox.setToolTip(checkBox.text());
  else
    applyHint(checkBox, hint);
}

bool QtWindowOps::optionChecked(OptionBox option) const {
  // The enumerator's value is the index, so this list must keep the order of OptionBox. The lists
  // in editWidget and buttonWidget depend on Edit and Button in the same way.
  const QCheckBox* boxes[] = {c_.cbContinue, c_.cbFastCheck, c_.cbCountFr, c_.cbDetails, c_.cbLpcmWav};
  return boxes[static_cast<std::size_t>(option)]->isChecked();
}

namespace {
QLineEdit* editWidget(const FormControls& c, Edit edit) {
  QLineEdit* const edits[] = {c.eEVOfile, c.eXPLfile, c.eWorkdir, c.eVideoExt, c.eAudioExt, c.eSubExt};
  return edits[static_cast<std::size_t>(edit)];
}
}  // namespace

std::string QtWindowOps::editText(Edit edit) const { return toCore(editWidget(c_, edit)->text()); }
// Only the text: sourcePathChanged and playlistPathChanged are run by whoever changed the name.
void QtWindowOps::setEditText(Edit edit, std::string_view text) { editWidget(c_, edit)->setText(fromCore(text)); }

QWidget* QtWindowOps::buttonWidget(Button button) const {
  QWidget* const buttons[] = {c_.bCheck, c_.bReadXPL, c_.bDemux, c_.bRebuild, c_.bCancel, c_.bbEVO, c_.bbXPL, c_.bMkv};
  return buttons[static_cast<std::size_t>(button)];
}

// Works out the real state from the stored flag without changing the flag. With both flags set
// during a run, Demux is disabled and Cancel enabled, since Cancel is the one button the run does
// not block.
void QtWindowOps::applyButton(Button button) {
  const bool startsWork = button != Button::Cancel;
  bool wanted = wanted_[static_cast<std::size_t>(button)];
  // The boxes, not the Demux button, which a Rebuild leaves off.
  if (button == Button::Mkv) wanted = wanted && mkvmergeFound_ && anyBoxChecked(*this);
  buttonWidget(button)->setEnabled(wanted && !(runActive_ && startsWork));
}

void QtWindowOps::setButtonEnabled(Button button, bool enabled) {
  wanted_[static_cast<std::size_t>(button)] = enabled;
  applyButton(button);
  // The Matroska button's state depends on the boxes but is computed only when it is applied, so
  // it is computed again whenever Demux is set.
  if (button == Button::Demux) applyButton(Button::Mkv);
}

void QtWindowOps::setRunActive(bool active) {
  // Set before the loops, because applyButton and applyBox read it.
  runActive_ = active;
  for (std::size_t b = 0; b < wanted_.size(); ++b) applyButton(static_cast<Button>(b));
  for (int box = 0; box < kBoxCount; ++box) applyBox(box);
}

void QtWindowOps::hidePlaylistLines() {
  c_.mXPL->clear();
  c_.mXPL->hide();
}

// All lines in one go: a memo that takes them one by one repaints each time.
void QtWindowOps::showPlaylistLines(std::span<const std::string> lines) {
  QStringList text;
  text.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::string& line : lines) text << fromCore(line);
  // An empty span leaves the memo empty but still shows it, unlike hidePlaylistLines.
  c_.mXPL->setPlainText(text.join(QLatin1Char('\n')));
  c_.mXPL->show();
}

void QtWindowOps::treeClear() {
  c_.tvXPL->clear();
  // Clearing the widget deletes its items, so the pointers must go too. Numbering starts again at
  // 0: a TreeNode from before would now be out of range or name another item.
  nodes_.clear();
}

// The number returned follows the order of creation, not the place in the tree. If A is added last
// and then B first, A is 0 and B is 1, though B stands above A. The tree widget owns the item;
// nodes_ only points to it.
WindowOps::TreeNode QtWindowOps::treeAddFirst(std::string_view text) {
  auto* item = new QTreeWidgetItem(QStringList{fromCore(text)});
  c_.tvXPL->insertTopLevelItem(0, item);
  nodes_.push_back(item);
  return static_cast<TreeNode>(nodes_.size() - 1);
}

WindowOps::TreeNode QtWindowOps::treeAddLast(std::string_view text) {
  auto* item = new QTreeWidgetItem(QStringList{fromCore(text)});
  c_.tvXPL->addTopLevelItem(item);
  nodes_.push_back(item);
  return static_cast<TreeNode>(nodes_.size() - 1);
}

WindowOps::TreeNode QtWindowOps::treeAddChild(TreeNode parent, std::string_view text) {
  // Constructing the item with a parent also attaches it, as the last child. An unknown parent
  // number makes at() throw before anything is added.
  auto* item = new QTreeWidgetItem(nodes_.at(static_cast<std::size_t>(parent)), QStringList{fromCore(text)});
  nodes_.push_back(item);
  return static_cast<TreeNode>(nodes_.size() - 1);
}

void QtWindowOps::setSourceDialogFolder(std::string_view folder) { sourceDialog.folder = fromCore(folder); }
void QtWindowOps::setPlaylistDialogFolder(std::string_view folder) { playlistDialog.folder = fromCore(folder); }
void QtWindowOps::setPlaylistDialogFileName(std::string_view name) { playlistDialog.fileName = fromCore(name); }

void QtWindowOps::repaintWindow() { window_.repaint(); }
void QtWindowOps::processEvents() {
  // Handlers can run inside this call, in the middle of a run, so the caller must expect flags and
  // controls to have changed when it returns.
  QCoreApplication::processEvents();
  if (afterEvents) afterEvents();
}

}  // namespace kx
