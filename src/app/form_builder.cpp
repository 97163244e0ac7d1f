#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QSplitter>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "form_controls.h"
#include "logo_widget.h"

namespace kx {

void applyHint(QWidget& control, const QString& hint) { control.setToolTip(hint.section(QLatin1Char('|'), 0, 0)); }

namespace {

template <class T>
T* named(T* control, const char* name) {
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

QLineEdit* fileField(const char* name, const char* hint) {
  auto* edit = named(new QLineEdit, name);
  edit->setReadOnly(true);  // filled by browsing, dropping and the folder rule only
  applyHint(*edit, QString::fromLatin1(hint));
  return edit;
}

QToolButton* browseButton(const char* name, const char* hint) {
  auto* button = named(new QToolButton, name);
  button->setIcon(button->style()->standardIcon(QStyle::SP_DirOpenIcon));
  button->setFixedSize(25, 25);
  applyHint(*button, QString::fromLatin1(hint));
  return button;
}

// A button of the layout's 60 x 25 pixels that grows when its caption needs
// more in the window's font (desktop styles would make it 80 wide at least).
class CaptionButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  QSize sizeHint() const override {
    const QFontMetrics metrics = fontMetrics();
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this);
    const QSize caption(metrics.horizontalAdvance(text()), metrics.height());
    return QSize(60, 25).expandedTo(caption + QSize(2 * (frame + margin), 2 * frame + margin));
  }
  QSize minimumSizeHint() const override { return sizeHint(); }
};

QPushButton* runButton(const char* name, const char* caption, const char* hint, bool enabled) {
  auto* button = named(new CaptionButton(QString::fromLatin1(caption)), name);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (hint) applyHint(*button, QString::fromLatin1(hint));
  button->setEnabled(enabled);
  return button;
}

QPlainTextEdit* memo(const char* name) {
  auto* m = named(new QPlainTextEdit, name);
  m->setLineWrapMode(QPlainTextEdit::NoWrap);
  m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return m;
}

QWidget* topRows(FormControls& c) {
  auto* rows = new QWidget;
  auto* grid = new QGridLayout(rows);
  grid->setContentsMargins(8, 6, 8, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(7);
  c.eEVOfile = fileField("eEVOfile", "Drop here the source EVO file|You cannot write here directly");
  c.bbEVO = browseButton("bbEVO", "Browse an EVO file");
  c.bCheck = runButton("bCheck", "Read EVO", "Read the source EVO file to detect streams", false);
  c.eXPLfile = fileField("eXPLfile", "Drop here the VPLST000.XPL");
  c.bbXPL = browseButton("bbXPL", "Browse the HD DVD disc's VPLST000.XPL");
  c.bReadXPL = runButton("bReadXPL", "Read XPL", "Read the XPL file to detect stream infos", false);
  grid->addWidget(c.eEVOfile, 0, 0);
  grid->addWidget(c.bbEVO, 0, 1);
  grid->addWidget(c.bCheck, 0, 2);
  grid->addWidget(c.eXPLfile, 1, 0);
  grid->addWidget(c.bbXPL, 1, 1);
  grid->addWidget(c.bReadXPL, 1, 2);
  return rows;
}

// As long a label as a retail playlist gives a box: codec, channels, slot and
// a description of a few words, 40 characters.
constexpr int kLongLabelLength = 40;

// The width a stream box needs for a label of kLongLabelLength characters in
// its font and style. Counted as that many letters n, wider than the dots
// and digits of a label, which leaves room for its capitals and wide letters.
int longLabelBoxWidth(const QCheckBox& box) {
  const QFontMetrics metrics = box.fontMetrics();
  const QString label(kLongLabelLength, QLatin1Char('n'));
  const int text = metrics.horizontalAdvance(label);
  QStyleOptionButton option;
  option.initFrom(&box);
  option.text = label;
  return box.style()->sizeFromContents(QStyle::CT_CheckBox, &option, QSize(text, metrics.height()), &box).width();
}

// A page of stream boxes in two columns that share its width and grow with
// it. The page asks for room for two long labels side by side, which gives
// the window its opening width.
class BoxPage : public QWidget {
 public:
  QSize sizeHint() const override {
    const auto* grid = static_cast<const QGridLayout*>(layout());
    const auto* box = findChild<QCheckBox*>();
    const QMargins margins = grid->contentsMargins();
    const int wanted = margins.left() + margins.right() + 2 * longLabelBoxWidth(*box) + grid->horizontalSpacing();
    return QWidget::sizeHint().expandedTo(QSize(wanted, 0));
  }
};

// A stream box answers a click anywhere in its width, as a box of the
// layout's fixed width did, not only on its indicator and text.
class StreamBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// The first eight boxes in the left column, the next eight in the right one;
// a page of eight gives each box the whole width.
QWidget* boxPage(FormControls& c, const char* pageName, int firstBox, int count, const char* designCaption,
                 const char* hint) {
  auto* page = named(new BoxPage, pageName);
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(9, 9, 9, 9);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(5);
  for (int i = 0; i < count; ++i) {
    const int box = firstBox + i;
    auto* cb = new StreamBox(QString::fromLatin1(designCaption));
    cb->setObjectName(QString::fromStdString(boxControlName(box)));
    // The width comes from the page, not from the caption: a long label
    // must not push the window wider.
    cb->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    cb->setEnabled(false);
    // Design hints: the sub-picture boxes after the first one only.
    if (hint && i > 0) applyHint(*cb, QString::fromLatin1(hint));
    c.boxes[static_cast<std::size_t>(box)] = cb;
    grid->addWidget(cb, i % 8, i / 8, 1, count > 8 ? 1 : 2);
  }
  grid->setRowStretch(8, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  return page;
}

QTreeWidget* titleList() {
  auto* list = named(new QTreeWidget, "lvTitles");
  list->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Title"), QStringLiteral("Duration"),
                         QStringLiteral("Clips"), QStringLiteral("Not made because")});
  list->setTextElideMode(Qt::ElideMiddle);  // a long title keeps its start and end
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setMinimumHeight(40);
  applyHint(*list, QStringLiteral("The disc's titles: pick one, then Matroska makes it into one file"));
  list->hide();
  return list;
}

QWidget* xplPage(FormControls& c) {
  auto* page = named(new QWidget, "tsXPL");
  auto* layout = new QHBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  c.splTitles = named(new QSplitter(Qt::Vertical), "splTitles");
  c.splTitles->setChildrenCollapsible(false);
  c.lvTitles = titleList();
  c.splXPL = named(new QSplitter(Qt::Horizontal), "splXPL");
  c.splXPL->setChildrenCollapsible(false);
  c.tvXPL = named(new QTreeWidget, "tvXPL");
  c.tvXPL->setHeaderHidden(true);
  c.tvXPL->setIndentation(19);
  c.tvXPL->setSelectionMode(QAbstractItemView::ExtendedSelection);
  c.tvXPL->setMinimumWidth(50);
  applyHint(*c.tvXPL, QStringLiteral("Infos from your XPL file"));
  for (const char* node : {"Video", "Audio", "Subpicture", "Chapter"})
    c.tvXPL->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(node)}));
  c.mXPL = memo("mXPL");
  c.mXPL->setReadOnly(true);
  QFont courier = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  courier.setFamilies({QStringLiteral("Courier New"), courier.family()});
  courier.setPointSize(8);
  c.mXPL->setFont(courier);
  c.mXPL->setMinimumWidth(50);
  applyHint(*c.mXPL, QStringLiteral("This is your XPL file (part of it)"));
  c.splXPL->addWidget(c.tvXPL);
  c.splXPL->addWidget(c.mXPL);
  c.splXPL->setStretchFactor(0, 0);
  c.splXPL->setStretchFactor(1, 1);
  c.splXPL->setSizes({kTreeWidth, 240});
  c.splTitles->addWidget(c.lvTitles);
  c.splTitles->addWidget(c.splXPL);
  c.splTitles->setStretchFactor(1, 1);
  layout->addWidget(c.splTitles);
  return page;
}

// An extension edit: at least 38 pixels, and room for five characters in
// the window's font.
class ExtensionEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  QSize minimumSizeHint() const override {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int fiveCharacters = fontMetrics().horizontalAdvance(QStringLiteral("mpeg2"));
    return QLineEdit::minimumSizeHint().expandedTo(QSize(std::max(38, fiveCharacters + 2 * frame + 8), 0));
  }
  QSize sizeHint() const override { return QSize(minimumSizeHint().width(), QLineEdit::sizeHint().height()); }
};

QLineEdit* extensionEdit(const char* name, const char* text) {
  auto* edit = named(new ExtensionEdit(QString::fromLatin1(text)), name);
  edit->setMaxLength(5);
  return edit;
}

QCheckBox* optionBox(const char* name, const char* caption, const char* hint) {
  auto* cb = named(new QCheckBox(QString::fromLatin1(caption)), name);
  cb->setChecked(true);
  if (hint) applyHint(*cb, QString::fromLatin1(hint));
  return cb;
}

QWidget* optionsPage(FormControls& c) {
  auto* page = named(new QWidget, "tsOption");
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(3, 0, 3, 3);
  layout->setSpacing(6);

  auto* gbFile = named(new QGroupBox, "gbFile");
  auto* grid = new QGridLayout(gbFile);
  grid->setContentsMargins(12, 12, 12, 10);
  c.eVideoExt = extensionEdit("eVideoExt", "mpv");
  c.eAudioExt = extensionEdit("eAudioExt", "mpa");
  c.eSubExt = extensionEdit("eSubExt", "sup");
  c.eWorkdir = named(new QLineEdit, "eWorkdir");
  grid->addWidget(named(new QLabel(QStringLiteral("Extensions (video, audio, subtitle)")), "lVideoExt"), 0, 0);
  grid->addWidget(c.eVideoExt, 0, 1);
  grid->addWidget(c.eAudioExt, 0, 2);
  grid->addWidget(c.eSubExt, 0, 3);
  grid->addWidget(named(new QLabel(QStringLiteral("Output folder")), "lWorkdir"), 1, 0);
  grid->addWidget(c.eWorkdir, 1, 1, 1, 3);
  // The labels keep their text's width; the edits take what is left.
  for (int column = 1; column <= 3; ++column) grid->setColumnStretch(column, 1);
  layout->addWidget(gbFile);

  c.cbContinue =
      optionBox("cbContinue", "Continue with second  EVO", "Demux continues with e.g. FEATURE_2.EVO if it exists");
  c.cbFastCheck = optionBox("cbFastCheck", "Fast EVO checking", "Read EVO checks only the first ~300 MB of the file");
  c.cbCountFr = optionBox("cbCountFr", "Count frames", nullptr);
  c.cbDetails = optionBox("cbDetails", "Detailed info", "Detailed information about streams");
  c.cbLpcmWav = optionBox("cbLpcmWav", "LPCM as WAV", "Demux writes LPCM audio as WAV files instead of raw samples");
  c.cbLpcmWav->setChecked(false);  // the raw output stays what it was unless asked
  for (QCheckBox* cb : {c.cbContinue, c.cbFastCheck, c.cbCountFr, c.cbDetails, c.cbLpcmWav}) layout->addWidget(cb);
  layout->addStretch(1);
  return page;
}

// Narrower tab padding than the desktop styles give, so that the six tabs
// fit the window's design width as they did at the original font.
class CompactTabs : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    return metric == PM_TabBarTabHSpace ? std::min(base, 10) : base;
  }
};

QTabWidget* pages(FormControls& c) {
  auto* tabs = named(new QTabWidget, "PageControl");
  auto* compact = new CompactTabs;
  compact->setParent(tabs);
  tabs->tabBar()->setStyle(compact);
  auto* status = named(new QWidget, "tsStatus");
  auto* statusLayout = new QVBoxLayout(status);
  statusLayout->setContentsMargins(0, 0, 0, 0);
  c.mMessage = memo("mMessage");
  c.mMessage->setReadOnly(true);
  c.mMessage->setLineWrapMode(QPlainTextEdit::WidgetWidth);  // a long error line is read whole
  statusLayout->addWidget(c.mMessage);

  tabs->addTab(status, QStringLiteral("Status"));
  tabs->addTab(boxPage(c, "tsVideo", videoBox(0), kVideoBoxCount, "Video stream", nullptr), QStringLiteral("Video"));
  tabs->addTab(boxPage(c, "tsAudio", audioBox(0), kAudioBoxCount, "Audio stream", nullptr), QStringLiteral("Audio"));
  tabs->addTab(boxPage(c, "tsSubpicture", subpictureBox(0), kSubpictureBoxCount, "Subpicture",
                       "Check the desired subpicture streams"),
               QStringLiteral("Subpicture"));
  tabs->addTab(xplPage(c), QStringLiteral("XPL"));
  tabs->addTab(optionsPage(c), QStringLiteral("Options"));
  tabs->setTabToolTip(1, QStringLiteral("Check the desired video stream"));
  tabs->setTabToolTip(2, QStringLiteral("Check the desired audio streams"));
  tabs->setTabToolTip(3, QStringLiteral("Check the desired subpicture streams"));
  tabs->setCurrentIndex(0);
  return tabs;
}

// Demux and Rebuild on the left, Cancel on the right; the logo is placed by
// hand (FormResize), so it is not in the row's layout. At the opening size
// the row has room for one more button between Rebuild and the logo.
QWidget* bottomRow(FormControls& c) {
  auto* row = named(new QWidget, "bottomRow");
  row->setMinimumHeight(kLogoHeight);
  row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 0, 8, 0);
  layout->setSpacing(6);
  c.bDemux = runButton("bDemux", "Demux", "Demux the source EVO to streams", false);
  QFont bold;  // only the weight: the rest comes from the window
  bold.setBold(true);
  c.bDemux->setFont(bold);
  c.bRebuild = runButton("bRebuild", "Rebuild", nullptr, true);
  // Its hint is set with the window's operations, which know whether mkvmerge is there.
  c.bMkv = runButton("bMkv", "Matroska", nullptr, false);
  c.bCancel = runButton("bCancel", "Cancel", "You can stop the actual process", false);
  layout->addWidget(c.bDemux);
  layout->addWidget(c.bRebuild);
  layout->addWidget(c.bMkv);
  layout->addStretch(1);
  layout->addWidget(c.bCancel);
  c.imLogo = named(new LogoWidget(row), "imLogo");
  applyHint(*c.imLogo, QStringLiteral("HD DVD logo :-)"));
  c.imLogo->move(logoLeft(kMinOuterWidth), 0);
  c.bottomRow = row;
  return row;
}

void statusBar(QMainWindow& window, FormControls& c) {
  c.StatusBar = named(new QStatusBar, "StatusBar");
  applyHint(*c.StatusBar, QStringLiteral(" Select or drop an EVO file to demux"));
  const char* texts[] = {" Ready", " Select or drop an EVO file to demux"};
  const int widths[] = {40, 50};
  for (std::size_t i = 0; i < 2; ++i) {
    auto* panel = new QLabel(QString::fromLatin1(texts[i]));
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    // The last panel reaches the right edge whatever its width.
    if (i != 0) panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    c.StatusBar->addWidget(panel, static_cast<int>(i));
    c.panels[i] = panel;
  }
  window.setStatusBar(c.StatusBar);
  // 21 pixels and 40 for " Ready" at the layout's font; more when the
  // window's font needs it (the bar's font is known only from here on).
  const QFontMetrics metrics = c.StatusBar->fontMetrics();
  c.StatusBar->setFixedHeight(std::max(21, metrics.height() + 8));
  c.panels[0]->setFixedWidth(std::max(widths[0], metrics.horizontalAdvance(c.panels[0]->text() + QLatin1Char('a'))));
  c.pbBatch = named(new QProgressBar, "pbBatch");
  c.pbBatch->setTextVisible(true);
  c.pbBatch->setMaximumSize(metrics.horizontalAdvance(QStringLiteral("Title 88 of 88")) + 24,
                            c.StatusBar->height() - 4);
  c.pbBatch->hide();
  c.StatusBar->addPermanentWidget(c.pbBatch);
}

void focusOrder(const FormControls& c) {
  QWidget* const order[] = {c.eEVOfile, c.bCheck, c.eXPLfile, c.bDemux,   c.PageControl, c.bReadXPL,
                            c.bCancel,  c.bbEVO,  c.bbXPL,    c.bRebuild, c.bMkv};
  for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace

FormControls buildForm(QMainWindow& window) {
  QFont tahoma = window.font();
  tahoma.setFamilies({QStringLiteral("Tahoma"), tahoma.family()});
  tahoma.setPointSize(8);
  window.setFont(tahoma);
  FormControls c;
  auto* client = new QWidget;
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 2);
  layout->setSpacing(6);
  layout->addWidget(topRows(c));
  c.PageControl = pages(c);
  auto* pageRow = new QHBoxLayout;
  pageRow->setContentsMargins(8, 0, 8, 0);
  pageRow->addWidget(c.PageControl);
  layout->addLayout(pageRow, 1);
  layout->addWidget(bottomRow(c));
  window.setCentralWidget(client);
  statusBar(window, c);
  c.bbEVO->setFocusPolicy(Qt::TabFocus);
  c.bbXPL->setFocusPolicy(Qt::TabFocus);
  focusOrder(c);
  return c;
}

}  // namespace kx
