// The window fMain under the offscreen platform: the Demux rule, source
// selection, drops, Cancel, the logo, the sinks and a Read EVO run by click.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>

#include "error_box.h"
#include "fixtures/cli_runner.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/noise.h"
#include "fixtures/ps_builder.h"
#include "form_harness.h"
#include "logo_widget.h"
#include "model/run_flags.h"
#include "model/source_selection.h"
#include "runs/matroska_run.h"

using namespace kx;
using namespace kx::test;

namespace {

// About 5 MB of MPEG-2 video 0xE0 and AC-3 0x80: Demux passes 4 MiB.
void writeLongTwoStreams(const QString& path) {
  // The payloads come to 5,000,000 bytes, which is past 4 MiB (4,194,304), so a run over this
  // source reaches a progress point and lets queued events run. The noise holds no start codes, so
  // nothing inside a payload can pass for a packet or pack header.
  fixtures::PsBuilder b;
  fixtures::mux(b, {{fixtures::Kind::Mpeg2Video, 0xE0, fixtures::noiseWithoutStartCodes(4700000, 1)},
                    {fixtures::Kind::Ac3, 0x80, fixtures::noiseWithoutStartCodes(300000, 2)}});
  b.save(path.toStdString());
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// An empty memo gives a list of one empty string, not an empty list, and blank log lines stay as
// empty entries. The tests that compare whole lists or count lines depend on that.
QStringList memoLines(const QPlainTextEdit& memo) { return memo.toPlainText().split(QLatin1Char('\n')); }

// Two packs: MPEG-2 video 0xE0 and AC-3 0x80, each with a PTS and a few bytes.
void writeTwoStreams(const QString& path) {
  // The smallest source that makes Read EVO find one video and one audio stream. Both streams
  // carry the same time stamp, 90000, which is one second on the 90 kHz clock. The payloads are
  // short enough for a test to compare a demuxed file byte by byte.
  fixtures::PsBuilder b;
  const std::vector<std::uint8_t> video = {0x00, 0x00, 0x01, 0xB3, 0x12, 0x34};
  const std::vector<std::uint8_t> audio = {0x0B, 0x77, 0x00, 0x00};
  b.beginPack();
  b.pes(0xE0, {.pts = 90000}, video);
  b.beginPack();
  b.privatePes(0x80, {.pts = 90000}, audio);
  b.save(path.toStdString());
}

}  // namespace

// Qt Test runs each private slot as a test, once for each row if a slot of the same name with
// "_data" supplies rows. Each test builds its own window, but the scratch folders and the settings
// store are shared by the whole class, so tests that write files keep to a subfolder of their own.
// Runs started by click() are over when the call returns. Whatever must happen during a run is
// therefore queued with a zero timer beforehand and fires when the run lets events through.
class MainFormTest : public QObject {
  Q_OBJECT

  QTemporaryDir settingsDir_;
  // Files stay here until the test object is destroyed, so a later test would see what an earlier
  // one wrote to the same relative path.
  QTemporaryDir files_;

  // Creates the parent folders but not the file itself. Tests that need an output folder ask for a
  // dummy name in it and chop that off: "demux/out/x" less one character gives the existing folder
  // "demux/out/" with its closing slash.
  QString file(const QString& relative) {
    const QString path = files_.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    return path;
  }

 private slots:
  // Runs once before all other slots. The settings path has to be redirected before the first
  // window exists, or the tests would read and overwrite the user's real settings. If a check
  // fails here, Qt Test runs none of the tests.
  void initTestCase() {
    QVERIFY(settingsDir_.isValid());
    QVERIFY(files_.isValid());
    useScratchSettings(settingsDir_);
  }
  // Runs before each test and before each data row. A closed window leaves its state in the store,
  // and without the clearing the next window would start from it instead of from the defaults.
  void init() { store().clear(); }

  void startsAsTheLayoutSays() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    QCOMPARE(h.form.windowTitle(), QStringLiteral("Kestrix " KESTRIX_VERSION " (based on Varnholt's demux 0.6)"));
    QCOMPARE(h.form.objectName(), QStringLiteral("fMain"));
    QCOMPARE(QString::fromLatin1(h.form.metaObject()->className()), QStringLiteral("kx::TfMain"));
    QCOMPARE(c.eEVOfile->toolTip(), QStringLiteral("Drop here the source EVO file"));
    // The casts give the braced list a single element type, which the range loop needs.
    for (QWidget* w : {static_cast<QWidget*>(c.bCheck), static_cast<QWidget*>(c.bReadXPL),
                       static_cast<QWidget*>(c.bDemux), static_cast<QWidget*>(c.bCancel)})
      QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(c.bRebuild->isEnabled() && c.bbEVO->isEnabled() && c.bbXPL->isEnabled());
    for (int box = 0; box < kBoxCount; ++box) {
      QCOMPARE(c.boxes[box]->objectName(), q(boxControlName(box)));
      QVERIFY(!c.boxes[box]->isEnabled());
      QCOMPARE(c.boxes[box]->text(), q(std::string(noStreamCaption(box))));
    }
    QCOMPARE(c.eVideoExt->maxLength(), 5);
    // The status texts carry a leading blank that the panel adds itself, see logAndStatusBar.
    QCOMPARE(c.panels[0]->text(), QStringLiteral(" Ready"));
    QCOMPARE(c.panels[1]->text(), QStringLiteral(" Select or drop an EVO file to demux"));
    // The icon comes with the program, installed or not.
    QVERIFY(!h.form.windowIcon().isNull());
    QVERIFY(h.form.windowIcon().availableSizes().contains(QSize(32, 32)));
    QVERIFY(h.form.frameGeometry().width() >= kMinOuterWidth);
    QVERIFY(h.form.frameGeometry().height() >= kMinOuterHeight);

    // Keyboard focus order: each control comes later in the focus chain than
    // the one before it (the pages' own controls follow PageControl).
    QList<QWidget*> chain{c.eEVOfile};
    // The focus chain is a ring, so the walk ends when it comes back to eEVOfile, which therefore
    // has index 0.
    for (QWidget* w = c.eEVOfile->nextInFocusChain(); w != c.eEVOfile; w = w->nextInFocusChain()) chain << w;
    QWidget* const order[] = {c.eEVOfile, c.bCheck,  c.eXPLfile, c.bDemux, c.PageControl,
                              c.bReadXPL, c.bCancel, c.bbEVO,    c.bbXPL,  c.bRebuild};
    // This also catches a control that is not in the chain at all: indexOf gives -1 for it, and
    // nothing before it can have a smaller index. The first control can not be absent, as the
    // chain is built from it.
    for (std::size_t i = 1; i < std::size(order); ++i)
      QVERIFY2(chain.indexOf(order[i - 1]) < chain.indexOf(order[i]), qPrintable(order[i]->objectName()));
  }

  // Demux must be enabled exactly while at least one box is checked, whoever checked it and
  // whether or not that box is enabled. The steps hand the last check from a user's box to one set
  // by code and back to none.
  void demuxFollowsEveryCheckedFlag() {
    Harness h;
    QVERIFY(h.activate());
    auto& ops = h.form.ops();
    auto& demux = *h.c().bDemux;
    QVERIFY(!demux.isEnabled());

    ops.setBoxEnabled(audioBox(3), true);
    // A mouse click does nothing on a disabled box, so the box is enabled first.
    QTest::mouseClick(h.c().boxes[audioBox(3)], Qt::LeftButton);  // the user's click
    QVERIFY(demux.isEnabled());
    ops.setBoxChecked(subpictureBox(15), true);  // a run's check
    // This click unchecks the audio box again. Subpicture box 15 is still checked, though it was
    // not enabled here, and that alone must keep Demux on.
    QTest::mouseClick(h.c().boxes[audioBox(3)], Qt::LeftButton);
    QVERIFY(demux.isEnabled());
    ops.setBoxChecked(subpictureBox(15), false);  // the last checked one
    QVERIFY(!demux.isEnabled());

    // A disabled box that is checked still counts, also after resetStreamBoxes.
    ops.setBoxChecked(videoBox(1), true);
    // The reset has to leave both the check and the disabled state of this box alone, and Demux
    // with them.
    resetStreamBoxes(ops);
    QVERIFY(h.c().boxes[videoBox(1)]->isChecked());
    QVERIFY(!h.c().boxes[videoBox(1)]->isEnabled());
    QVERIFY(demux.isEnabled());
  }

  void sourceAndPlaylistNamesFollowTheFolderRule_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("evoFileName");
    QTest::addColumn<QString>("evoBaseName");
    QTest::addColumn<QString>("evoDir");
    QTest::addColumn<QString>("playlistField");
    QTest::addColumn<QString>("xplDir");
    QTest::addColumn<bool>("readXpl");
    // The source lies in HVDVD_TS, so the playlist is expected in the sibling folder:
    // /disc/HVDVD_TS/ gives /disc/ADV_OBJ/VPLST000.XPL, and Read XPL is enabled.
    QTest::newRow("HD DVD folder") << "/disc/HVDVD_TS/FEATURE_1.EVO"
                                   << "FEATURE_1.EVO"
                                   << "FEATURE_1"
                                   << "/disc/HVDVD_TS/"
                                   << "/disc/ADV_OBJ/VPLST000.XPL"
                                   << "/disc/ADV_OBJ/" << true;
    // Outside such a folder there is nowhere to look for a playlist. The field then shows the bare
    // default name, the playlist folder is empty and Read XPL stays off.
    QTest::newRow("other folder") << "/rips/movie.evo"
                                  << "movie.evo"
                                  << "movie"
                                  << "/rips/"
                                  << "VPLST000.XPL"
                                  << "" << false;
    // The folder name is matched with regard to case: hvdvd_ts counts as any other folder.
    QTest::newRow("lower-case folder") << "/disc/hvdvd_ts/a.EVO"
                                       << "a.EVO"
                                       << "a"
                                       << "/disc/hvdvd_ts/"
                                       << "VPLST000.XPL"
                                       << "" << false;
  }
  void sourceAndPlaylistNamesFollowTheFolderRule() {
    QFETCH(QString, source);
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    auto& s = h.form.state();
    c.eEVOfile->setText(source);
    QVERIFY(!c.bCheck->isEnabled());  // setting the text alone adjusts nothing
    // The handler is called directly, as nothing here types into the field. The test creates none
    // of these paths, so what it checks is worked out from the names alone.
    sourcePathChanged(h.form.ctx());
    QTEST(q(s.evoFileName), "evoFileName");
    QTEST(q(s.evoBaseName), "evoBaseName");
    QTEST(q(s.evoDir), "evoDir");
    // The file dialog must open where the source lies, so its folder has to move together with
    // evoDir.
    QTEST(h.form.ops().sourceDialog.folder, "evoDir");
    QTEST(c.eXPLfile->text(), "playlistField");
    QTEST(q(s.xplDir), "xplDir");
    QTEST(c.bReadXPL->isEnabled(), "readXpl");
    QVERIFY(c.bCheck->isEnabled());
  }

  // The folder rule the other way round: a playlist in /e/ADV_OBJ/ moves the source folder to
  // /e/HVDVD_TS/. The source field keeps its old text, so after this step the field and evoDir
  // name different folders.
  void playlistNameSetsTheSourceFolder() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    c.eEVOfile->setText(QStringLiteral("/rips/movie.evo"));
    c.eXPLfile->setText(QStringLiteral("/e/ADV_OBJ/VPLST000.XPL"));
    playlistPathChanged(h.form.ctx());
    QCOMPARE(q(h.form.state().evoDir), QStringLiteral("/e/HVDVD_TS/"));
    QCOMPARE(h.form.ops().sourceDialog.folder, QStringLiteral("/e/HVDVD_TS/"));
    QCOMPARE(q(h.form.state().xplFileName), QStringLiteral("VPLST000.XPL"));
    QVERIFY(c.bReadXPL->isEnabled());
    QCOMPARE(c.eEVOfile->text(), QStringLiteral("/rips/movie.evo"));
  }

  void dropsTakeTheFirstFileByItsExtension_data() {
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("sourceField");
    QTest::addColumn<QString>("playlistField");
    // The first file wins and the rest of the drop is passed over. The playlist field shows the
    // bare default name, not the dropped /d/VPLST000.XPL, because it follows from a.EVO lying in a
    // folder that is not HVDVD_TS.
    QTest::newRow("three files") << QStringList{"/d/a.EVO", "/d/VPLST000.XPL", "/d/b.vob"} << "/d/a.EVO"
                                 << "VPLST000.XPL";
    // A file of another kind leaves both fields as they were at the start. Even the default
    // playlist name does not appear, as it comes with a source.
    QTest::newRow("notes.txt") << QStringList{"/d/notes.txt"} << ""
                               << "";
    QTest::newRow("a.vob") << QStringList{"/d/a.vob"} << "/d/a.vob"
                           << "VPLST000.XPL";
    // The extension is matched without regard to case, unlike the folder name in the rule above.
    QTest::newRow("A.Evo") << QStringList{"/d/A.Evo"} << "/d/A.Evo"
                           << "VPLST000.XPL";
    // With a playlist first, the EVO file after it is not taken, so the source stays empty and
    // Read EVO stays off.
    QTest::newRow("playlist") << QStringList{"/d/ADV_OBJ/VPLST000.XPL", "/d/a.EVO"} << ""
                              << "/d/ADV_OBJ/VPLST000.XPL";
    // A dropped folder has no extension to go by and changes nothing, even if it is the disc's own
    // HVDVD_TS.
    QTest::newRow("no extension") << QStringList{"/d/HVDVD_TS"} << ""
                                  << "";
  }
  void dropsTakeTheFirstFileByItsExtension() {
    QFETCH(QStringList, dropped);
    QFETCH(QString, sourceField);
    QFETCH(QString, playlistField);
    Harness h;
    QVERIFY(h.activate());
    h.drop(dropped);
    QCOMPARE(h.c().eEVOfile->text(), sourceField);
    QCOMPARE(h.c().eXPLfile->text(), playlistField);
    QCOMPARE(h.c().bCheck->isEnabled(), !sourceField.isEmpty());
  }

  void cancelAsksOnlyDuringDemuxPasses_data() {
    QTest::addColumn<bool>("demuxActive");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("cancelRequested");
    // Outside a demux pass the click cancels at once. The harness would answer No if it were
    // asked, so a wrongly asked question would show in both columns.
    QTest::newRow("scan pass") << false << false << 0 << true;
    QTest::newRow("demux pass, Yes") << true << true << 1 << true;
    QTest::newRow("demux pass, No") << true << false << 1 << false;
  }
  void cancelAsksOnlyDuringDemuxPasses() {
    QFETCH(bool, demuxActive);
    QFETCH(bool, answerYes);
    Harness h;
    QVERIFY(h.activate());
    // No run is started here: the flag a run would set is set by hand, which leaves just the
    // Cancel button's own logic under test.
    h.form.state().askBeforeCancel = demuxActive;
    h.answerYes = answerYes;
    // Cancel is off while no run is on, and click() on a disabled button has no effect.
    h.form.ops().setButtonEnabled(Button::Cancel, true);
    h.c().bCancel->click();
    QTEST(h.questions, "questions");
    QTEST(h.form.state().cancelRequested, "cancelRequested");
  }

  // The real question box: No is its default, so Enter at once goes on.
  void cancelQuestionDefaultsToNo() {
    // A plain window instead of the Harness, which would replace the very prompt this test is
    // about.
    TfMain form;
    QString asked;
    // confirmCancel blocks in the box's own event loop, so the answer has to be queued before the
    // call. The timer fires once that loop runs, when the box is the active modal widget.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      asked = box->text();
      // Enter goes to the box itself and presses its default button. If Yes were the default,
      // confirmCancel would return true and the check below would fail.
      QTest::keyClick(box, Qt::Key_Return);
    });
    QVERIFY(!form.prompts.confirmCancel());
    QCOMPARE(asked, QString::fromLatin1(kCancelQuestion));
  }

  // The logo is drawn in the window's colours: on a dark palette its
  // "DVD" is light, not dark on dark.
  void theLogoFollowsThePalette() {
    // The widget needs neither the main window nor to be shown, as grab() renders it on demand.
    LogoWidget logo;
    QPalette dark = logo.palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    logo.setPalette(dark);
    const QImage image = logo.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int light = 0;
    // The left edge of the scan is a fraction of the image's width, so it holds at other sizes and
    // screen scales too: column 52 of 125, or column 104 of 250. Only nearly opaque pixels with a
    // grey value above 200 count, which leaves out most of the blended edges.
    for (int y = 0; y < image.height(); ++y)
      for (int x = image.width() * 52 / 125; x < image.width(); ++x)  // "DVD" and its disc
        if (const QRgb pixel = image.pixel(x, y); qAlpha(pixel) > 200 && qGray(pixel) > 200) ++light;
    QVERIFY2(light > 20, qPrintable(QString::number(light)));
  }

  // A long line in the log wraps at the memo's edge: an error's reason is
  // read whole without scrolling sideways.
  void theLogWrapsLongLines() {
    Harness h;
    QVERIFY(h.activate());
    // The line has no blank to break at, so wrapping at words alone would still leave it wider
    // than the memo.
    h.form.ops().log(std::string(400, 'x'));
    // Lets pending layout and scroll bar updates take place before the range is read. A maximum of
    // 0 then means that there is nothing to scroll to sideways.
    QCoreApplication::processEvents();
    QCOMPARE(h.c().mMessage->horizontalScrollBar()->maximum(), 0);
  }

  void logoKeepsItsPlaceRule_data() {
    QTest::addColumn<int>("outerWidth");
    QTest::addColumn<int>("left");
    // The rows fit half of the outer width less 126, rounded down: 432 gives 306 / 2 = 153, 433
    // gives 307 / 2 = 153 and 434 gives 308 / 2 = 154. The odd width is there to pin down the
    // rounding.
    QTest::newRow("432") << 432 << 153;
    QTest::newRow("433") << 433 << 153;
    QTest::newRow("434") << 434 << 154;
    QTest::newRow("500") << 500 << 187;
  }
  void logoKeepsItsPlaceRule() {
    QFETCH(int, outerWidth);
    QFETCH(int, left);
    QCOMPARE(logoLeft(outerWidth), left);
    Harness h;
    QVERIFY(h.activate());
    // The rule speaks of the outer width, while resize() sets the size without the frame, so the
    // frame's share is taken off first.
    const int frame = h.form.frameGeometry().width() - h.form.width();
    h.form.resize(outerWidth - frame, h.form.height());
    // Makes sure the window really took the width, as a minimum size could have held it wider.
    // Otherwise the logo check would measure another case than the row says.
    QCOMPARE(h.form.frameGeometry().width(), outerWidth);
    QCOMPARE(h.c().imLogo->x(), left);
  }

  void logAndStatusBar() {
    Harness h;
    QVERIFY(h.activate());
    auto& ops = h.form.ops();
    auto& c = h.c();
    ops.log("");
    ops.log("Opening file x.EVO");
    ops.log("");
    // An empty text is a line of its own even when it is the very first, so three calls give three
    // lines.
    QCOMPARE(memoLines(*c.mMessage), (QStringList{"", "Opening file x.EVO", ""}));

    ops.slog("Reading x.EVO", 0);
    QCOMPARE(c.panels[0]->text(), QStringLiteral(" Reading x.EVO"));
    // A panel is as wide as its text with the leading blank and one more "a", which leaves a
    // character's room at the end.
    QCOMPARE(ops.panelWidth(0), c.StatusBar->fontMetrics().horizontalAdvance(QStringLiteral(" Reading x.EVOa")));
    QCOMPARE(c.panels[0]->width(), ops.panelWidth(0));
    ops.slog("12 Mbytes read", 1);
    // The second panel's text is repeated as the bar's tooltip, here without the leading blank.
    QCOMPARE(c.StatusBar->toolTip(), QStringLiteral("12 Mbytes read"));
    // An empty text still leaves the blank, so the panel keeps the width of " a" and does not
    // shrink to nothing. The tooltip is cleared with it.
    ops.slog("", 1);
    QCOMPARE(c.panels[1]->text(), QStringLiteral(" "));
    QCOMPARE(ops.panelWidth(1), c.StatusBar->fontMetrics().horizontalAdvance(QStringLiteral(" a")));
    QCOMPARE(c.StatusBar->toolTip(), QString());
    // Texts from the core are UTF-8.
    ops.log("Caf\xC3\xA9");
    QCOMPARE(memoLines(*c.mMessage).last(), QStringLiteral("Caf\u00E9"));
  }

  void closingTheDialogsWithoutAChoice() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    QString title, suffix;
    QStringList filters;
    // Stands in for the dialog: it notes how the window set it up and returns false, as if the
    // user closed it. The same function later serves the playlist dialog, which overwrites the
    // noted values.
    h.fileDialog = [&](QFileDialog& dialog) {
      title = dialog.windowTitle();
      filters = dialog.nameFilters();
      suffix = dialog.defaultSuffix();
      return false;
    };
    c.bbEVO->click();  // very first use: nothing chosen, nothing held
    QCOMPARE(title, QStringLiteral("Choose the EVO file to demux"));
    QCOMPARE(filters, (QStringList{"EVOB files (HD DVD) (*.evo)", "VOB files (DVD) (*.vob)"}));
    QCOMPARE(suffix, QStringLiteral("EVO"));
    QCOMPARE(c.eEVOfile->text(), QString());
    QVERIFY(!c.bCheck->isEnabled());
    // Even without a choice the playlist field is filled with the default name, though it was
    // empty before.
    QCOMPARE(c.eXPLfile->text(), QStringLiteral("VPLST000.XPL"));

    // The playlist guessed from a disc folder survives a closed playlist dialog.
    const QString source = file(QStringLiteral("disc/HVDVD_TS/FEATURE_1.EVO"));
    QDir().mkpath(files_.filePath(QStringLiteral("disc/ADV_OBJ")));
    h.drop({source});
    const QString guessed = files_.filePath(QStringLiteral("disc/ADV_OBJ/VPLST000.XPL"));
    QCOMPARE(c.eXPLfile->text(), guessed);
    // Closing the dialog must not put the bare default name over the guessed path, which would
    // also turn Read XPL off.
    c.bbXPL->click();
    QCOMPARE(filters, QStringList{"XPL (VPLST000.XPL)"});
    QCOMPARE(c.eXPLfile->text(), guessed);
    QVERIFY(c.bReadXPL->isEnabled());
  }

  void errorTextsEndWithAFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Cannot open file x.EVO"
                            << "Cannot open file x.EVO.";
    QTest::newRow("stop") << "Done."
                          << "Done.";
    QTest::newRow("bang") << "Oops!"
                          << "Oops!";
    QTest::newRow("digit") << "code 7"
                           << "code 7.";
    // The last character takes two bytes in UTF-8, and neither is an ASCII letter or digit. A stop
    // must follow all the same.
    QTest::newRow("non-ASCII") << QStringLiteral("Caf\u00E9") << QStringLiteral("Caf\u00E9.");
    // An empty message stays empty and does not become a lone stop.
    QTest::newRow("empty") << ""
                           << "";
  }
  void errorTextsEndWithAFullStop() {
    QFETCH(QString, message);
    QTEST(errorBoxText(message.toUtf8().toStdString()), "shown");
  }

  void readEvoByClickChecksAndCaptionsTheBoxes() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    c.cbDetails->setChecked(false);
    const QString source = file(QStringLiteral("run/movie.EVO"));
    writeTwoStreams(source);
    h.drop({source});
    QVERIFY(c.bCheck->isEnabled());
    c.bCheck->click();
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));
    // Walks all boxes, not just the two expected, so that a stream put in a wrong box is noticed
    // as well. Stream 0xE0 belongs in video box 0 and 0x80 in audio box 0.
    for (int box = 0; box < kBoxCount; ++box) {
      const bool found = box == videoBox(0) || box == audioBox(0);
      QCOMPARE(c.boxes[box]->isEnabled(), found);
      QCOMPARE(c.boxes[box]->isChecked(), found);
    }
    QCOMPARE(c.boxes[videoBox(0)]->text(), QStringLiteral("MPEG-2.stream.0"));
    QCOMPARE(c.boxes[audioBox(0)]->text(), QStringLiteral("DD.stream.00"));
    QVERIFY(c.bDemux->isEnabled());
    QVERIFY(c.bCheck->isEnabled());
    QVERIFY(c.bbEVO->isEnabled());
    QCOMPARE(memoLines(*c.mMessage).first(), QStringLiteral("Opening file movie.EVO"));
    QVERIFY(memoLines(*c.mMessage).contains(QStringLiteral("Done.")));
    QCOMPARE(c.panels[0]->text(), QStringLiteral(" Ready"));
    QCOMPARE(c.PageControl->currentIndex(), kStatusPage);
  }

  // The Demux run takes the user's checks, the output folder and the
  // extension from the window.
  void demuxByClickWritesTheCheckedStreams() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    const QString source = file(QStringLiteral("demux/movie.EVO"));
    const QString out = file(QStringLiteral("demux/out/x")).chopped(1);
    writeTwoStreams(source);
    h.readEvo(source);
    // Read EVO leaves both boxes checked, so this click turns the audio off.
    QTest::mouseClick(c.boxes[audioBox(0)], Qt::LeftButton);  // the user unchecks the audio
    QVERIFY(!c.boxes[audioBox(0)]->isChecked());
    c.eWorkdir->setText(out);
    c.eVideoExt->setText(QStringLiteral("m2v"));
    QVERIFY(c.bDemux->isEnabled());
    c.bDemux->click();
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));
    // An output's name is the source's base name, the box's caption and the extension: "movie",
    // "MPEG-2.stream.0" and "m2v". Comparing the whole folder also shows that the unchecked audio
    // left no file.
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"movie.MPEG-2.stream.0.m2v"});
    QFile video(QDir(out).filePath(QStringLiteral("movie.MPEG-2.stream.0.m2v")));
    QVERIFY(video.open(QIODevice::ReadOnly));
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end.
    QCOMPARE(video.readAll(), QByteArray("\x00\x00\x01\xB3\x12\x34", 6));
    QVERIFY(c.bDemux->isEnabled());
  }

  // A click on a stream box while Demux runs (at its first progress point,
  // past 4 MiB) finds the box disabled: the box keeps its check, and the
  // stream's file is written whole.
  void aBoxClickedDuringARunChangesNothing() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    const QString source = file(QStringLiteral("busy/movie.EVO"));
    const QString out = file(QStringLiteral("busy/out/x")).chopped(1);
    // The payloads are kept here, not just written by writeLongTwoStreams, as the outputs are
    // compared with them at the end.
    const fixtures::Bytes video = fixtures::noiseWithoutStartCodes(4700000, 1);
    const fixtures::Bytes audio = fixtures::noiseWithoutStartCodes(300000, 2);
    fixtures::PsBuilder b;
    fixtures::mux(b, {{fixtures::Kind::Mpeg2Video, 0xE0, video}, {fixtures::Kind::Ac3, 0x80, audio}});
    b.save(source.toStdString());
    h.readEvo(source);
    c.eWorkdir->setText(out);
    QCheckBox& audioBox0 = *c.boxes[audioBox(0)];
    bool clicked = false, disabled = false;
    // What is seen during the run goes into flags and is checked afterwards, because a QVERIFY in
    // here would leave just the lambda and not the test.
    QTimer::singleShot(0, [&] {
      clicked = h.form.runActive();
      disabled = !audioBox0.isEnabled() && !c.boxes[videoBox(0)]->isEnabled();
      QTest::mouseClick(&audioBox0, Qt::LeftButton);
    });
    c.bDemux->click();
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));
    QVERIFY(clicked);
    QVERIFY(disabled);
    QVERIFY(audioBox0.isChecked());
    QVERIFY(audioBox0.isEnabled());               // back once the run is over
    QVERIFY(!c.boxes[audioBox(1)]->isEnabled());  // and no box that had no stream
    // The extension fields were not touched, so the defaults apply: mpa for audio and mpv for
    // video. Each file must hold the stream's payload and nothing of the packets around it.
    QVERIFY(fixtures::readBytes(QDir(out).filePath(QStringLiteral("movie.DD.stream.00.mpa")).toStdString()) == audio);
    QVERIFY(fixtures::readBytes(QDir(out).filePath(QStringLiteral("movie.MPEG-2.stream.0.mpv")).toStdString()) ==
            video);
  }

  // The playlist reader fills the tree and the memo through the window and
  // labels the boxes of the title that plays the source.
  void readXplByClickFillsTheXplPage() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    // The source is just named and not written, as the playlist reader needs its name to find the
    // title and not its contents.
    h.drop({file(QStringLiteral("xpl/HVDVD_TS/FEATURE_1.EVO"))});
    QFile playlist(file(QStringLiteral("xpl/ADV_OBJ/VPLST000.XPL")));
    QVERIFY(playlist.open(QIODevice::WriteOnly));
    // Two titles, of which the second plays the source: FEATURE_1.MAP matches FEATURE_1.EVO by its
    // base name. The trailer comes first so that a reader which simply takes the first title
    // fails.
    playlist.write(
        "<Playlist displayName=\"Disc\">\n"
        "<MediaAttributeList>\n"
        "<VideoAttributeItem index=\"1\" codec=\"VC-1\"/>\n"
        "<AudioAttributeItem index=\"1\" codec=\"DD+\" channels=\"6\"/>\n"
        "</MediaAttributeList>\n"
        "<TitleSet>\n"
        "<Title id=\"T1\" displayName=\"Trailer\" titleDuration=\"00:01:00:00\">\n"
        "<PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/TRAILER.MAP\"></PrimaryAudioVideoClip>\n"
        "</Title>\n"
        "<Title id=\"T2\" displayName=\"Feature\" titleDuration=\"01:00:00:00\">\n"
        "<PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/FEATURE_1.MAP\">\n"
        "<Video track=\"1\" mediaAttr=\"1\"/>\n"
        "<Audio track=\"1\" streamNumber=\"1\" mediaAttr=\"1\" description=\"English\"/>\n"
        "</PrimaryAudioVideoClip>\n"
        "</Title>\n"
        "</TitleSet>\n"
        "</Playlist>\n");
    playlist.close();
    QVERIFY(c.bReadXPL->isEnabled());
    c.bReadXPL->click();
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));

    QCOMPARE(c.PageControl->currentIndex(), kXplPage);
    QStringList topNodes;
    for (int i = 0; i < c.tvXPL->topLevelItemCount(); ++i) topNodes << c.tvXPL->topLevelItem(i)->text(0);
    QCOMPARE(topNodes, (QStringList{"Info", "Video", "Audio", "Subtitle", "Chapter"}));
    // The caption is put together from the attribute item and the track: codec DD+, 6 channels,
    // streamNumber 1 counted from zero as 00, then the description.
    QCOMPARE(c.tvXPL->topLevelItem(2)->child(0)->text(0), QStringLiteral("DD+.6ch.stream.00.English"));

    // The memo shows exactly the lines the reader kept: the second title.
    QVERIFY(!c.mXPL->isHidden());
    // The playlist was written without indentation, so the blanks come from the reader, two for
    // each level. Title lies inside Playlist and TitleSet and gets four, its clip six and the
    // tracks eight.
    QCOMPARE(memoLines(*c.mXPL),
             (QStringList{
                 R"(    <Title id="T2" displayName="Feature" titleDuration="01:00:00:00">)",
                 R"(      <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/FEATURE_1.MAP">)",
                 R"(        <Video track="1" mediaAttr="1"/>)",
                 R"(        <Audio track="1" streamNumber="1" mediaAttr="1" description="English"/>)",
                 R"(      </PrimaryAudioVideoClip>)",
                 R"(    </Title>)",
             }));

    QCOMPARE(c.boxes[audioBox(0)]->text(), QStringLiteral("DD+.6ch.stream.00.English"));
    QCOMPARE(c.boxes[audioBox(0)]->toolTip(), QStringLiteral("DD+.6ch.stream.00.English"));
    // Read EVO was not run here, so the playlist alone checks and enables the box.
    QVERIFY(c.boxes[audioBox(0)]->isChecked() && c.boxes[audioBox(0)]->isEnabled());
    QVERIFY(c.bDemux->isEnabled());
    QVERIFY(c.bReadXPL->isEnabled());
  }

  // After a run the keyboard focus is back on the button that started it,
  // not in a path field with its text selected.
  void focusReturnsToTheRunsButton_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Read EVO") << "bCheck";
    QTest::newRow("Read XPL") << "bReadXPL";
    QTest::newRow("Demux") << "bDemux";
    QTest::newRow("Rebuild") << "bRebuild";
  }
  void focusReturnsToTheRunsButton() {
    QFETCH(QString, button);
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    const QString source = file(QStringLiteral("focus/HVDVD_TS/FEATURE_1.EVO"));
    writeTwoStreams(source);
    QFile playlist(file(QStringLiteral("focus/ADV_OBJ/VPLST000.XPL")));
    QVERIFY(playlist.open(QIODevice::WriteOnly));
    playlist.write("<Playlist/>\n");
    playlist.close();
    h.drop({source});
    c.eWorkdir->setText(files_.path());
    // Read EVO comes first for every row, since without its checked boxes Demux would be disabled.
    // The "Read EVO" row thus runs it twice.
    c.bCheck->click();
    auto* run = h.form.findChild<QPushButton*>(button);
    QVERIFY(run && run->isEnabled());
    // A real mouse click, not click(), because it gives the button the focus as a user's click
    // would. The run then disables the button that started it, and Qt moves the focus off a
    // disabled widget, so the window has to bring it back.
    QTest::mouseClick(run, Qt::LeftButton);
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));
    QCOMPARE(QApplication::focusWidget(), run);
    QVERIFY(!c.eEVOfile->hasSelectedText());
    QVERIFY(!c.eXPLfile->hasSelectedText());
  }

  // One decoding for both front ends: a playlist in Windows-1252 names the
  // Demux outputs alike in the window and in kestrix-cli, as UTF-8.
  void aLatin1PlaylistNamesOutputsAsKestrixCliDoes() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    const QString source = file(QStringLiteral("latin1/HVDVD_TS/FEATURE_1.EVO"));
    const QString playlistPath = file(QStringLiteral("latin1/ADV_OBJ/VPLST000.XPL"));
    writeTwoStreams(source);
    QFile playlist(playlistPath);
    QVERIFY(playlist.open(QIODevice::WriteOnly));
    // Bytes 0x93 and 0x94 are curly quotes in Windows-1252 but control codes in ISO 8859-1, so
    // they tell the two decodings apart. The literal is split after \xE7 because the "a" that
    // follows would be read as a further hex digit.
    playlist.write(
        "<Playlist>\n"
        "<VideoAttributeItem index=\"1\" codec=\"MPEG-2\"/>\n"
        "<AudioAttributeItem index=\"1\" codec=\"DD\" channels=\"2\"/>\n"
        "<Title displayName=\"Caf\xE9\" src=\"FEATURE_1.MAP\">\n"
        "<Video track=\"1\" mediaAttr=\"1\"/>\n"
        "<Audio streamNumber=\"1\" mediaAttr=\"1\" description=\"Fran\xE7"
        "ais \x93Kommentar\x94\"/>\n"
        "</Title>\n"
        "</Playlist>\n");
    playlist.close();

    h.drop({source});
    QCOMPARE(c.eXPLfile->text(), playlistPath);
    const QString windowOut = file(QStringLiteral("latin1/window/x")).chopped(1);
    c.eWorkdir->setText(windowOut);
    // The order matters: Read EVO checks the boxes, Read XPL gives them the playlist's captions,
    // and Demux builds the file names from those captions.
    c.bCheck->click();
    c.bReadXPL->click();
    c.bDemux->click();
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));

    const std::string cliOut = file(QStringLiteral("latin1/cli/x")).chopped(1).toStdString();
    const CliResult cli =
        runCli({"demux", source.toStdString(), "--output-dir", cliOut, "--xpl", playlistPath.toStdString()},
               files_.path().toStdString());
    QVERIFY2(cli.status == 0, cli.err.c_str());

    // Compared as the bytes of the names on disk.
    const auto names = [](const std::string& folder) {
      // A directory lists its entries in no fixed order, so the names are sorted, and the expected
      // list below is written in that order.
      std::vector<std::string> list;
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        list.push_back(entry.path().filename().string());
      std::sort(list.begin(), list.end());
      return list;
    };
    const std::vector<std::string> expected = {
        "FEATURE_1.DD.2ch.stream.00.Fran\xC3\xA7"
        "ais "
        "\xE2\x80\x9CKommentar\xE2\x80\x9D.mpa",
        "FEATURE_1.MPEG-2.stream.0.mpv"};
    QCOMPARE(names(windowOut.toStdString()), expected);
    QCOMPARE(names(cliOut), expected);
    QCOMPARE(c.boxes[audioBox(0)]->text(), QStringLiteral("DD.2ch.stream.00.Fran\u00E7ais \u201CKommentar\u201D"));
  }

  void aMissingSourceShowsTheErrorBox() {
    Harness h;
    QVERIFY(h.activate());
    // file() creates the folder "gone" but no EVO in it, so the drop is accepted by its name and
    // the failure comes when the run opens the source.
    h.readEvo(file(QStringLiteral("gone/gone.EVO")));
    QCOMPARE(h.errors.size(), 1);
    QVERIFY(h.errors.first().contains(QStringLiteral("gone.EVO")));
    QVERIFY(h.errors.first().endsWith(QLatin1Char('.')));
    // The window stays as the run left it; only the run guard is lifted.
    QVERIFY(!h.c().bCheck->isEnabled());
    QVERIFY(h.c().bbEVO->isEnabled());
    QVERIFY(!h.form.runActive());
  }

  // Rebuild at first start has no source to read: it says what it needs,
  // where the user looks, and leaves every button as it was.
  void aRunWithoutASourceSaysWhatItNeeds() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    QVERIFY(c.bRebuild->isEnabled() && !c.bDemux->isEnabled());
    // Rebuild is the one run that can be started without a source. That is reported in the log and
    // the status bar, not as an error, and the run must not end with "Done.".
    c.bRebuild->click();
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));
    QVERIFY(memoLines(*c.mMessage).contains(QStringLiteral("Choose or drop an EVO file first.")));
    QCOMPARE(c.panels[1]->text(), QStringLiteral(" Choose or drop an EVO file first"));
    QVERIFY(c.bRebuild->isEnabled() && !c.bDemux->isEnabled() && !c.bCancel->isEnabled());
    QVERIFY(!memoLines(*c.mMessage).contains(QStringLiteral("Done.")));
  }

  // A Demux that the disk stops half-way, then a Rebuild: after each the
  // status bar is back at Ready, Cancel is off, and Demux and Matroska
  // follow the checked boxes, not what the run left them at.
  void afterAFailedDemuxAndARebuildTheButtonsFollowTheBoxes() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    const QString source = file(QStringLiteral("full/movie.EVO"));
    const QString out = file(QStringLiteral("full/out/x")).chopped(1);
    writeLongTwoStreams(source);
    h.readEvo(source);
    c.eWorkdir->setText(out);
    {
      // Holds for this block alone. The video's 4,700,000 bytes can not fit in 1,000,000, so Demux
      // fails part of the way, and Rebuild below can write its files again.
      const fixtures::FileSizeLimit limit(1000000);
      c.bDemux->click();
    }
    QCOMPARE(h.errors.size(), 1);
    // The first round checks the window after the failed Demux and then starts Rebuild, and the
    // second checks it after that. Both runs must leave the same state.
    for (QPushButton* run : {c.bDemux, c.bRebuild}) {
      QCOMPARE(c.panels[0]->text(), QStringLiteral(" Ready"));
      QCOMPARE(c.panels[1]->text(), QStringLiteral(" "));
      QVERIFY(!c.bCancel->isEnabled());
      QVERIFY(!c.bDemux->isEnabled());  // until a stream box is clicked, as ever
      // Whether mkvmerge is installed depends on the machine, so the button is compared with that
      // instead of a fixed value.
      QCOMPARE(c.bMkv->isEnabled(), mkvmergeAvailable());
      if (run == c.bDemux) c.bRebuild->click();
    }
    QCOMPARE(h.errors.size(), 1);
    // Two clicks leave the box's check as it was, but they make the window work out Demux's state
    // anew.
    for (int click = 0; click < 2; ++click) QTest::mouseClick(c.boxes[audioBox(0)], Qt::LeftButton);
    QVERIFY(c.bDemux->isEnabled());
  }

  // Cancel, and Yes, at Demux's and Rebuild's first progress point: each
  // keeps its files as far as they were written, and its log ends saying
  // so, never "Done.".
  void aCancelledDemuxOrRebuildKeepsItsFilesAndSaysSo() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    const QString source = file(QStringLiteral("cut/movie.EVO"));
    const QString out = file(QStringLiteral("cut/out/x")).chopped(1);
    writeLongTwoStreams(source);
    h.readEvo(source);
    c.eWorkdir->setText(out);
    h.answerYes = true;
    const QStringList video{QStringLiteral("movie.MPEG-2.stream.0.mpv")};
    const QStringList rebuilt{QStringLiteral("movie.rebuilt.EVO")};
    for (const auto& [run, names] :
         {std::pair{c.bDemux, video + QStringList{"movie.DD.stream.00.mpa"}}, std::pair{c.bRebuild, rebuilt}}) {
      // The memo keeps the lines of earlier runs. Counting them first lets the checks below see
      // this run's lines alone, so Demux's "Cancelled." can not pass for Rebuild's.
      const qsizetype linesBefore = memoLines(*c.mMessage).size();
      QTimer::singleShot(0, [&] { c.bCancel->click(); });
      run->click();
      QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));
      const QStringList lines = memoLines(*c.mMessage).mid(linesBefore);
      QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"Cancelled.", ""}));
      QVERIFY(!lines.contains(QStringLiteral("Done.")));
      for (const QString& name : names) {
        const QFileInfo written(QDir(out).filePath(name));
        QVERIFY2(written.exists(), qPrintable(name));
        // Smaller than the source shows that the run really was cut short and did not finish
        // before the Cancel took effect.
        QVERIFY(written.size() < QFileInfo(source).size());
        // Sizes from 1,048,576 bytes up are given in whole Mbytes, rounded down, and smaller ones
        // in bytes: 4,200,000 becomes "4 Mbytes" and 300,000 becomes "300000 bytes".
        const QString sizeText = written.size() >= 1048576 ? QStringLiteral("%1 Mbytes").arg(written.size() / 1048576)
                                                           : QStringLiteral("%1 bytes").arg(written.size());
        QVERIFY2(lines.contains(QStringLiteral("Cut short: %1 (%2)").arg(written.filePath(), sizeText)),
                 qPrintable(lines.join(QLatin1Char('\n'))));
      }
      QCOMPARE(c.panels[0]->text(), QStringLiteral(" Ready"));
    }
    // One question for each of the two runs, so Rebuild asks before cancelling just as Demux does.
    QCOMPARE(h.questions, 2);
  }

  // By keyboard: Enter presses the focused button (Rebuild, which says
  // what it needs), and Esc during a run is Cancel.
  void enterPressesTheFocusedButtonAndEscCancels() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    c.bRebuild->setFocus();
    // The key goes to the window and not to the button, so it is the window that must pass Enter
    // on to whichever button has the focus.
    QTest::keyClick(&h.form, Qt::Key_Return);
    QVERIFY(memoLines(*c.mMessage).contains(QStringLiteral("Choose or drop an EVO file first.")));

    const QString source = file(QStringLiteral("keys/long.EVO"));
    writeLongTwoStreams(source);
    h.drop({source});
    bool pressed = false;
    QTimer::singleShot(0, [&] {
      pressed = c.bCancel->isEnabled();
      // Read EVO is a scan pass, so Esc cancels without a question. The harness would have
      // answered No, and cancelRequested would then have stayed false.
      QTest::keyClick(&h.form, Qt::Key_Escape);
    });
    c.bCheck->click();
    QVERIFY(pressed);
    QVERIFY(h.form.state().cancelRequested);
  }

  // A source of 4 MiB and one pack: the pass lets events run once, at 4 MiB.
  void closingDuringARunCancelsItAndClosesAfterwards() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    const QString source = file(QStringLiteral("long/long.EVO"));
    {
      fixtures::PsBuilder b;
      // 2048 packs make up the 4 MiB, at 2048 bytes each, and one more takes the source past that
      // mark. With fewer the pass would end before the queued events below could run.
      for (int pack = 0; pack < 2049; ++pack) b.beginPack();
      b.save(source.toStdString());
    }
    h.drop({source});
    bool duringRun = false, startersDisabled = false, dropIgnored = false;
    QTimer::singleShot(0, [&] {
      duringRun = h.form.runActive();
      startersDisabled = !c.bbEVO->isEnabled() && !c.bbXPL->isEnabled() && !c.bRebuild->isEnabled() &&
                         !c.bCheck->isEnabled() && c.bCancel->isEnabled();
      // The window has to refuse the drag while a run is on. Otherwise the drop would change the
      // source path under the run that is reading it.
      h.drop({QStringLiteral("/elsewhere/other.EVO")});
      dropIgnored = c.eEVOfile->text() == source;
      // close() here just asks the run to cancel. The window hides after the run has ended, which
      // is why it is still visible on the next line and hidden once click() has returned.
      h.form.close();
      QVERIFY(h.form.isVisible());  // not yet: the run is still on
    });
    c.bCheck->click();
    QVERIFY(duringRun);
    QVERIFY(startersDisabled);
    QVERIFY(dropIgnored);
    QVERIFY(h.form.state().cancelRequested);
    QVERIFY(!h.form.isVisible());
    // The cancelled run must also have closed its source and turned the starting buttons back on,
    // although the window is on its way out.
    QVERIFY(!h.form.state().source.isOpen());
    QVERIFY(store().contains(QStringLiteral("WindowState")));  // closed the normal way
    QVERIFY(c.bbEVO->isEnabled() && c.bRebuild->isEnabled());
  }
};

// Supplies main() with an application object and runs the slots. The moc file is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
