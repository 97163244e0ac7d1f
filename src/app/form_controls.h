#pragma once
#include <QString>
#include <array>

#include "model/boxes.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace kx {

class LogoWidget;

// The controls of fMain, named as the window's users know them. The form
// owns them through Qt's parent chain; this struct only points at them.
struct FormControls {
  QLineEdit* eEVOfile = nullptr;
  QToolButton* bbEVO = nullptr;
  QPushButton* bCheck = nullptr;
  QLineEdit* eXPLfile = nullptr;
  QToolButton* bbXPL = nullptr;
  QPushButton* bReadXPL = nullptr;

  QTabWidget* PageControl = nullptr;
  QPlainTextEdit* mMessage = nullptr;
  std::array<QCheckBox*, kBoxCount> boxes{};  // numbered as in boxes.h
  QTreeWidget* tvXPL = nullptr;
  QSplitter* splXPL = nullptr;
  // A disc's titles, above the playlist tree: shown once a disc folder or a
  // playlist is chosen; the title picked is what the Matroska button makes.
  QTreeWidget* lvTitles = nullptr;
  QSplitter* splTitles = nullptr;
  QPlainTextEdit* mXPL = nullptr;

  QLineEdit* eVideoExt = nullptr;
  QLineEdit* eAudioExt = nullptr;
  QLineEdit* eSubExt = nullptr;
  QLineEdit* eWorkdir = nullptr;
  QCheckBox* cbContinue = nullptr;
  QCheckBox* cbFastCheck = nullptr;
  QCheckBox* cbCountFr = nullptr;
  QCheckBox* cbDetails = nullptr;
  QCheckBox* cbLpcmWav = nullptr;

  QPushButton* bDemux = nullptr;
  QPushButton* bRebuild = nullptr;
  QPushButton* bMkv = nullptr;
  QPushButton* bCancel = nullptr;
  QWidget* bottomRow = nullptr;  // the logo's parent; spans the client width
  LogoWidget* imLogo = nullptr;

  QStatusBar* StatusBar = nullptr;
  std::array<QLabel*, 2> panels{};
  QProgressBar* pbBatch = nullptr;  // shown while several titles are made
};

// Design size of the client area, and the smallest outer size of the window.
inline constexpr int kClientWidth = 362;
inline constexpr int kClientHeight = 346;
inline constexpr int kMinOuterWidth = 370;
inline constexpr int kMinOuterHeight = 380;
inline constexpr int kTreeWidth = 96;

// Creates the controls of fMain in their initial states.
FormControls buildForm(QMainWindow& window);

// A hint as a tooltip: only the part before a vertical bar is shown.
void applyHint(QWidget& control, const QString& hint);

}  // namespace kx
