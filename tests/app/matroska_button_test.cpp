// The window's Matroska button under the offscreen platform: its enable rule
// and hint, with and without mkvmerge, and a click that makes the file.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QProgressBar>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fixtures/feature_pair.h"
#include "fixtures/ffmpeg_media.h"
#include "form_harness.h"
#include "runs/matroska_run.h"
#include "model/boxes.h"
#include "model/run_flags.h"
#include "model/window_ops.h"

using namespace kx;
using namespace kx::test;

namespace {

// The search path for the rest of a test: the window looks for mkvmerge
// when it is made.
struct SearchPath {
  explicit SearchPath(const QByteArray& path) : saved_(qgetenv("PATH")) { qputenv("PATH", path); }
  ~SearchPath() { qputenv("PATH", saved_); }
  QByteArray saved_;
};

// The state letter of this process's child named `name` (R, S, T for
// stopped, Z), from Linux's /proc; '?' when there is none.
char childState(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code failed;
  for (const auto& task : fs::directory_iterator("/proc/self/task", failed)) {
    std::ifstream children(task.path() / "children");
    for (std::string pid; children >> pid;) {
      std::ifstream stat("/proc/" + pid + "/stat");
      const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      const auto open = line.find('('), close = line.rfind(')');
      if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) continue;
      if (line.substr(open + 1, close - open - 1) == name) return line[close + 2];
    }
  }
  return '?';
}

}  // namespace

class MatroskaButtonTest : public QObject {
  Q_OBJECT

  QTemporaryDir settingsDir_;
  QTemporaryDir files_;

 private slots:
  void initTestCase() {
    useScratchSettings(settingsDir_);
    QVERIFY(files_.isValid());
  }
  void init() { store().clear(); }

  // Without mkvmerge the button stays disabled whatever is checked, and its
  // hint says what to install.
  void withoutMkvmergeTheButtonIsDisabledAndSaysWhy() {
    const SearchPath empty(files_.path().toUtf8());
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    QCOMPARE(c.bMkv->toolTip(), QString::fromLatin1(kMkvmergeMissing));
    c.boxes[videoBox(0)]->setEnabled(true);
    QTest::mouseClick(c.boxes[videoBox(0)], Qt::LeftButton);
    QVERIFY(c.bDemux->isEnabled());
    QVERIFY(!c.bMkv->isEnabled());
  }

  // With mkvmerge it follows the Demux rule; a click on a two-part feature
  // with its playlist makes the Matroska file in the output folder.
  void clickMakesTheMatroskaFile() {
    if (!fixtures::haveFfmpeg()) QSKIP("ffmpeg not installed");
    if (!mkvmergeAvailable()) QSKIP("mkvmerge not installed");
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    QCOMPARE(c.bMkv->toolTip(), QString::fromLatin1(kMkvHint));
    QVERIFY(!c.bMkv->isEnabled());

    QVERIFY(QDir().mkpath(files_.filePath(QStringLiteral("disc/out"))));
    const auto pair = fixtures::writeFeaturePair(files_.filePath(QStringLiteral("disc")).toStdString());
    h.drop({QString::fromStdString(pair.part1)});
    h.drop({QString::fromStdString(pair.playlist)});
    c.eWorkdir->setText(files_.filePath(QStringLiteral("disc/out")));
    c.bCheck->click();
    c.bReadXPL->click();
    QVERIFY(c.bDemux->isEnabled());
    QVERIFY(c.bMkv->isEnabled());
    QTest::mouseClick(c.boxes[audioBox(0)], Qt::LeftButton);  // both rules follow the user's checks
    QTest::mouseClick(c.boxes[audioBox(1)], Qt::LeftButton);
    QTest::mouseClick(c.boxes[audioBox(2)], Qt::LeftButton);
    QTest::mouseClick(c.boxes[videoBox(0)], Qt::LeftButton);
    QVERIFY(!c.bDemux->isEnabled());
    QVERIFY(!c.bMkv->isEnabled());
    QTest::mouseClick(c.boxes[videoBox(0)], Qt::LeftButton);
    QTest::mouseClick(c.boxes[audioBox(1)], Qt::LeftButton);

    c.bMkv->click();
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));
    QCOMPARE(
        QDir(files_.filePath(QStringLiteral("disc/out"))).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList{"Test Feature.mkv"});
    QVERIFY(c.mMessage->toPlainText().contains(QStringLiteral("DD+.6ch.stream.01.Francais: delay +90 ms")));
    QVERIFY(c.bMkv->isEnabled());
    QCOMPARE(c.panels[0]->text(), QStringLiteral(" Ready"));
  }

  // A dropped disc folder lists its titles on the XPL page, the main title
  // checked and picked: the boxes show its tracks, checked, and the button
  // makes that title's file, named after it.
  void aDiscsTitlesAreListedAndThePickedOneMade() {
    if (!fixtures::haveFfmpeg()) QSKIP("ffmpeg not installed");
    if (!mkvmergeAvailable()) QSKIP("mkvmerge not installed");
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    QVERIFY(QDir().mkpath(files_.filePath(QStringLiteral("titles/out"))));
    const auto disc = fixtures::writeTitleDisc(files_.filePath(QStringLiteral("titles")).toStdString());
    h.drop({QString::fromStdString(disc.root)});
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));
    QVERIFY(c.lvTitles->isVisible());
    QCOMPARE(c.PageControl->currentIndex(), kXplPage);
    QCOMPARE(c.lvTitles->topLevelItemCount(), 7);
    QVERIFY(c.mMessage->toPlainText().contains(QStringLiteral("7 titles in ")));
    QCOMPARE(c.eXPLfile->text(), QString::fromStdString(disc.root + "/ADV_OBJ/VPLST000.XPL"));
    QTreeWidgetItem* first = c.lvTitles->topLevelItem(0);
    QCOMPARE(first->text(1), QStringLiteral("Three Clips (main)"));
    QCOMPARE(first->text(3), QStringLiteral("reelA.EVO + Middle_Bit.EVO + LASTONE.EVO"));
    QCOMPARE(first->checkState(0), Qt::Checked);
    QCOMPARE(c.lvTitles->selectedItems(), QList<QTreeWidgetItem*>{first});
    QVERIFY(c.boxes[videoBox(0)]->isChecked());
    QVERIFY(c.boxes[audioBox(0)]->isChecked() && c.boxes[audioBox(1)]->isChecked());
    QVERIFY(c.bMkv->isEnabled());
    c.eWorkdir->setText(files_.filePath(QStringLiteral("titles/out")));
    c.bMkv->click();
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));
    QCOMPARE(
        QDir(files_.filePath(QStringLiteral("titles/out"))).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList{"Three Clips.mkv"});

    // With no title checked the button follows the picked title: off for
    // one that is refused (which has no check box), on again for one that
    // can be made after a run that failed.
    first->setCheckState(0, Qt::Unchecked);
    QVERIFY(!(c.lvTitles->topLevelItem(3)->flags() & Qt::ItemIsUserCheckable));
    c.lvTitles->clearSelection();
    c.lvTitles->topLevelItem(3)->setSelected(true);  // "Angles"
    QVERIFY(!c.bMkv->isEnabled());
    QVERIFY(c.lvTitles->topLevelItem(3)->toolTip(1).contains(QStringLiteral("is an angle block")));
    QVERIFY(c.lvTitles->topLevelItem(3)->text(4).contains(
        QStringLiteral("is an angle block")));  // greyed, the reason beside
    QCOMPARE(c.lvTitles->topLevelItem(3)->foreground(1).color(),
             c.lvTitles->palette().color(QPalette::Disabled, QPalette::Text));
    QVERIFY(c.lvTitles->topLevelItem(0)->text(4).isEmpty());
    QVERIFY(c.lvTitles->topLevelItem(2)->toolTip(1).contains(QStringLiteral("\"GONE.EVO\" is missing")));
    c.lvTitles->clearSelection();
    c.lvTitles->topLevelItem(5)->setSelected(true);  // "Late": its clip lies after its EVO's last picture
    QVERIFY(c.bMkv->isEnabled());
    c.bMkv->click();
    QCOMPARE(h.errors.size(), 1);
    QVERIFY(!c.bMkv->isEnabled());
    c.lvTitles->clearSelection();
    first->setSelected(true);
    QVERIFY(c.bMkv->isEnabled());
    c.lvTitles->clearSelection();
    c.lvTitles->topLevelItem(3)->setSelected(true);
    QVERIFY(!c.bMkv->isEnabled());
    first->setCheckState(0, Qt::Checked);  // a checked title is made whatever is picked
    QVERIFY(c.bMkv->isEnabled());

    // An EVO file chosen after the disc is the source again.
    h.drop({QString::fromStdString(disc.clips[0])});
    QVERIFY(!c.lvTitles->isVisible());
  }

  // Three titles checked are made in turn, the bar saying which; Cancel
  // during the second keeps the first, removes the second and makes no
  // third. With the output folder empty the files go beside the disc folder.
  void checkedTitlesAreMadeInTurnUntilCancel() {
    if (!fixtures::haveFfmpeg()) QSKIP("ffmpeg not installed");
    if (!mkvmergeAvailable()) QSKIP("mkvmerge not installed");
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    const QString beside = files_.filePath(QStringLiteral("batch"));
    QVERIFY(QDir().mkpath(beside + QStringLiteral("/DISC")));
    const auto disc = fixtures::writeTitleDisc((beside + QStringLiteral("/DISC")).toStdString());
    h.drop({QString::fromStdString(disc.root)});
    c.eWorkdir->clear();
    c.lvTitles->topLevelItem(1)->setCheckState(0, Qt::Checked);  // "Cut Scene"
    c.lvTitles->topLevelItem(6)->setCheckState(0, Qt::Checked);  // "Early Scene"
    h.answerYes = true;
    QStringList bars;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
      if (!c.pbBatch->isVisible()) return;
      if (!bars.contains(c.pbBatch->text())) bars << c.pbBatch->text();
      if (c.pbBatch->text() == QStringLiteral("Title 2 of 3") && c.bCancel->isEnabled() && h.questions == 0)
        c.bCancel->click();
    });
    watch.start(0);
    c.bMkv->click();
    watch.stop();
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));
    QCOMPARE(h.questions, 1);
    QCOMPARE(bars, (QStringList{"Title 1 of 3", "Title 2 of 3"}));
    QVERIFY(!c.pbBatch->isVisible());
    QCOMPARE(QDir(beside).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             (QStringList{"DISC", "Three Clips.mkv"}));
    QVERIFY(c.mMessage->toPlainText().contains(QStringLiteral("Title 2 \"Cut Scene\": not made. Cancelled.")));
  }

  // With a disc's title picked and no EVO file, Demux says that it works
  // on EVO files and leaves the buttons alone; a batch with a title that
  // fails leaves Matroska on for the next try and the status bar at Ready.
  void aTitlePickedAndAFailedBatchLeaveTheButtonsUsable() {
    if (!fixtures::haveFfmpeg()) QSKIP("ffmpeg not installed");
    if (!mkvmergeAvailable()) QSKIP("mkvmerge not installed");
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    QVERIFY(QDir().mkpath(files_.filePath(QStringLiteral("picked/out"))));
    const auto disc = fixtures::writeTitleDisc(files_.filePath(QStringLiteral("picked")).toStdString());
    h.drop({QString::fromStdString(disc.root)});
    c.eWorkdir->setText(files_.filePath(QStringLiteral("picked/out")));
    QVERIFY(c.bDemux->isEnabled() && c.bMkv->isEnabled());
    for (QPushButton* run : {c.bDemux, c.bRebuild}) {
      run->click();
      QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));
      QVERIFY(c.panels[1]->text().startsWith(QStringLiteral(" Demux and Rebuild work on EVO files")));
      QVERIFY(c.bDemux->isEnabled() && c.bRebuild->isEnabled() && c.bMkv->isEnabled());
    }
    QVERIFY(c.mMessage->toPlainText().contains(QStringLiteral("Demux and Rebuild work on EVO files: choose or drop")));

    c.lvTitles->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    c.lvTitles->topLevelItem(5)->setCheckState(0, Qt::Checked);  // "Late" fails
    c.lvTitles->topLevelItem(6)->setCheckState(0, Qt::Checked);
    c.bMkv->click();
    QCOMPARE(h.errors.size(), 1);
    QVERIFY(h.errors.first().startsWith(QStringLiteral("Not made:\ntitle 6 (\"Late\"): ")));
    QVERIFY(h.errors.first().contains(QStringLiteral("SCENES.EVO")));  // the reason itself
    QVERIFY(c.bMkv->isEnabled() && c.bDemux->isEnabled());
    QCOMPARE(c.panels[0]->text(), QStringLiteral(" Ready"));
    QCOMPARE(c.panels[1]->text(), QStringLiteral(" "));
    QVERIFY(QFileInfo::exists(files_.filePath(QStringLiteral("picked/out/Early Scene.mkv"))));
  }

  // Cancel while mkvmerge makes the file: the question names the run, and
  // mkvmerge stands still while it is open (not running on to its end);
  // after No it goes on and the file is made.
  void theCancelQuestionNamesTheRunAndHoldsMkvmerge() {
#ifndef __linux__
    QSKIP("reads the child's state from /proc");
#endif
    if (!fixtures::haveFfmpeg()) QSKIP("ffmpeg not installed");
    if (!mkvmergeAvailable()) QSKIP("mkvmerge not installed");
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    QVERIFY(QDir().mkpath(files_.filePath(QStringLiteral("held/out"))));
    const auto pair = fixtures::writeFeaturePair(files_.filePath(QStringLiteral("held")).toStdString());
    h.drop({QString::fromStdString(pair.part1)});
    h.drop({QString::fromStdString(pair.playlist)});
    c.eWorkdir->setText(files_.filePath(QStringLiteral("held/out")));
    c.bCheck->click();
    c.bReadXPL->click();
    QString asked;
    char whileAsked = '?';
    h.form.prompts.confirmCancel = [&] {
      ++h.questions;
      asked = h.form.cancelQuestion();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      whileAsked = childState("mkvmerge");
      return false;
    };
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
      if (h.questions == 0 && c.panels[0]->text().startsWith(QStringLiteral(" Muxing")) && c.bCancel->isEnabled())
        c.bCancel->click();
    });
    watch.start(0);
    c.bMkv->click();
    watch.stop();
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));
    QCOMPARE(h.questions, 1);
    QCOMPARE(asked, QString::fromLatin1(kMatroskaCancelQuestion));
    QCOMPARE(whileAsked, 'T');
    QCOMPARE(childState("mkvmerge"), '?');
    QVERIFY(QFileInfo::exists(files_.filePath(QStringLiteral("held/out/Test Feature.mkv"))));
  }

  // A title's file that is there already: the window asks before
  // replacing it (No keeps it, Yes replaces it, the log says "Replaced");
  // for a batch it asks once, and Stop makes nothing while Skip existing
  // makes only the titles whose files are not there.
  void anExistingFileIsReplacedOnlyWhenTheUserSaysSo() {
    if (!fixtures::haveFfmpeg()) QSKIP("ffmpeg not installed");
    if (!mkvmergeAvailable()) QSKIP("mkvmerge not installed");
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    const QString out = files_.filePath(QStringLiteral("again/out"));
    QVERIFY(QDir().mkpath(out));
    const auto disc = fixtures::writeTitleDisc(files_.filePath(QStringLiteral("again")).toStdString());
    h.drop({QString::fromStdString(disc.root)});
    c.eWorkdir->setText(out);
    c.lvTitles->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    c.lvTitles->clearSelection();
    c.lvTitles->topLevelItem(6)->setSelected(true);  // "Early Scene"
    const QString early = QDir(out).filePath(QStringLiteral("Early Scene.mkv"));
    const QString cut = QDir(out).filePath(QStringLiteral("Cut Scene.mkv"));
    const auto contents = [](const QString& path) {
      QFile f(path);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
      QFile older(early);
      QVERIFY(older.open(QIODevice::WriteOnly));
      older.write("older");
    }

    c.bMkv->click();  // No
    QCOMPARE(h.replaceAsked, QStringList{early});
    QCOMPARE(contents(early), QByteArray("older"));
    QVERIFY(c.mMessage->toPlainText().contains(QStringLiteral("Kept %1: it is there already").arg(early)));
    h.answerReplace = true;
    c.bMkv->click();  // Yes
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));
    QVERIFY(contents(early).startsWith("\x1A\x45\xDF\xA3"));  // a Matroska file now
    QVERIFY(c.mMessage->toPlainText().contains(QStringLiteral("Replaced %1").arg(early)));

    const QByteArray made = contents(early);
    c.lvTitles->topLevelItem(1)->setCheckState(0, Qt::Checked);  // "Cut Scene"
    c.lvTitles->topLevelItem(6)->setCheckState(0, Qt::Checked);
    h.replaceAsked.clear();
    h.existingAnswer = TfMain::ExistingFiles::Stop;
    c.bMkv->click();
    QCOMPARE(h.replaceAsked, QStringList{early});
    QVERIFY(!QFileInfo::exists(cut));
    h.existingAnswer = TfMain::ExistingFiles::SkipExisting;
    c.bMkv->click();
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));
    QCOMPARE(h.replaceAsked, (QStringList{early, early}));
    QVERIFY(QFileInfo::exists(cut));
    QCOMPARE(contents(early), made);
    QVERIFY(c.mMessage->toPlainText().contains(QStringLiteral("%1 (there already, kept)").arg(early)));
  }

  // A batch whose first title is being cut ("Finding the cut"): Cancel is
  // on then, and a click on it, or closing the window, ends the search, the
  // title and the batch at once after Yes, no title made; a closed window
  // then closes, without a question.
  void theCutSearchEndsAtCancelOrClose_data() {
    QTest::addColumn<bool>("closes");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close") << true;
  }
  void theCutSearchEndsAtCancelOrClose() {
    QFETCH(bool, closes);
    if (!fixtures::haveFfmpeg()) QSKIP("ffmpeg not installed");
    if (!mkvmergeAvailable()) QSKIP("mkvmerge not installed");
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    const QString out = files_.filePath(closes ? QStringLiteral("closed/out") : QStringLiteral("stopped/out"));
    QVERIFY(QDir().mkpath(out));
    const auto disc = fixtures::writeTitleDisc(QFileInfo(out).path().toStdString());
    h.drop({QString::fromStdString(disc.root)});
    c.eWorkdir->setText(out);
    c.lvTitles->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    c.lvTitles->topLevelItem(1)->setCheckState(0, Qt::Checked);  // "Cut Scene": cut out of SCENES.EVO
    c.lvTitles->topLevelItem(6)->setCheckState(0, Qt::Checked);
    h.answerYes = true;
    bool stopped = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
      if (stopped || !c.panels[0]->text().startsWith(QStringLiteral(" Finding the cut")) || !c.bCancel->isEnabled())
        return;
      stopped = true;
      if (closes)
        h.form.close();
      else
        c.bCancel->click();
    });
    watch.start(0);
    c.bMkv->click();
    watch.stop();
    QVERIFY(stopped);
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));
    QCOMPARE(h.questions, closes ? 0 : 1);
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(c.mMessage->toPlainText().contains(QStringLiteral("Title 2 \"Cut Scene\": not made. Cancelled.")));
    QVERIFY(!c.mMessage->toPlainText().contains(QStringLiteral("SCENES.EVO cut at")));
    QCOMPARE(h.form.isVisible(), !closes);
    QVERIFY(!c.bCancel->isEnabled());
  }

  // A window the desktop has not activated yet: a title picked first thing
  // survives the first activation's reset of the boxes, and is made.
  void aTitlePickedBeforeTheFirstActivationIsMade() {
    if (!fixtures::haveFfmpeg()) QSKIP("ffmpeg not installed");
    if (!mkvmergeAvailable()) QSKIP("mkvmerge not installed");
    Harness h;
    auto& c = h.c();
    QVERIFY(QDir().mkpath(files_.filePath(QStringLiteral("early/out"))));
    const auto disc = fixtures::writeTitleDisc(files_.filePath(QStringLiteral("early")).toStdString());
    h.drop({QString::fromStdString(disc.root)});
    c.lvTitles->topLevelItem(0)->setSelected(true);
    QVERIFY(c.boxes[audioBox(1)]->isChecked());
    QVERIFY(h.activate());
    QVERIFY(c.boxes[videoBox(0)]->isEnabled() && c.boxes[videoBox(0)]->isChecked());
    QVERIFY(c.boxes[audioBox(0)]->isChecked() && c.boxes[audioBox(1)]->isChecked());
    c.eWorkdir->setText(files_.filePath(QStringLiteral("early/out")));
    c.bMkv->click();
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));
    QVERIFY(QFileInfo::exists(files_.filePath(QStringLiteral("early/out/Three Clips.mkv"))));
  }
};

QTEST_MAIN(MatroskaButtonTest)
#include "matroska_button_test.moc"
