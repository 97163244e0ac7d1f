// The settings store: defaults without a key, the round trip through the
// per-user store, "Install" written once, the maximised window, a value of
// the wrong type, and loading at the first activation only.
#include <QCheckBox>
#include <QLineEdit>
#include <QtEndian>
#include <cstring>

#include "form_harness.h"

using namespace kx;
using namespace kx::test;

namespace {

// Turns the eight stored bytes back into a double. They are little-endian whatever the host: 00 00
// 00 00 00 00 F0 3F gives the bits 0x3FF0000000000000, which is 1.0. There is no length check, so
// the caller must compare the size with 8 first.
double installDays(const QByteArray& bytes) {
  const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
  double days = 0;
  // Copies the bits. A cast would convert the integer's value instead and turn 1.0 into about
  // 4.6e18.
  std::memcpy(&days, &bits, sizeof days);
  return days;
}

}  // namespace

// Every test works on the same scratch store. A Harness stands for one run of the program:
// activate() loads the settings and close() writes them, so a test fills the store before the
// first and reads it after the second.
class SettingsStoreTest : public QObject {
  Q_OBJECT

  QTemporaryDir settingsDir_;

 private slots:
  // Qt Test runs this once before the tests and skips them all if it fails, so none of them runs
  // without the scratch store.
  void initTestCase() {
    QVERIFY(settingsDir_.isValid());
    useScratchSettings(settingsDir_);
  }
  // Runs before each test, so no value, "Install" included, carries over from the one before.
  void init() { store().clear(); }

  void withoutAKeyTheLayoutStays() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    for (QCheckBox* option : {c.cbContinue, c.cbFastCheck, c.cbCountFr, c.cbDetails}) QVERIFY(option->isChecked());
    QCOMPARE(c.eVideoExt->text(), QStringLiteral("mpv"));
    QCOMPARE(c.eAudioExt->text(), QStringLiteral("mpa"));
    QCOMPARE(c.eSubExt->text(), QStringLiteral("sup"));
    // The tree width has a default too; a later test stores 120 to tell a loaded width from this
    // one.
    QCOMPARE(h.form.treeWidth(), 96);
    QVERIFY(h.form.state().evoDir.empty());
    QVERIFY(h.errors.isEmpty());
  }

  // The window is never activated, so its audio field still holds the layout's "mpa". If closing
  // saved anyway, that would replace the stored "ac3".
  void aWindowClosedBeforeItsSettingsWereLoadedKeepsTheStoredOnes() {
    store().setValue("AudioExt", QStringLiteral("ac3"));
    store().sync();
    {
      Harness h;
      h.form.close();
    }
    QCOMPARE(store().value("AudioExt").toString(), QStringLiteral("ac3"));
  }

  // Two harnesses in separate blocks act as two runs: the first changes values and closes, the
  // second has to show them. The changed values differ from the layout's, so a default can not
  // pass for a loaded one.
  void valuesComeBackInTheNextRun() {
    QByteArray install;
    {
      Harness h;
      QVERIFY(h.activate());
      auto& c = h.c();
      c.eAudioExt->setText(QStringLiteral("ac3"));
      c.eWorkdir->setText(QStringLiteral("/out/d\u00E9mux"));
      c.cbFastCheck->setChecked(false);
      c.cbDetails->setChecked(false);
      h.form.state().evoDir = "/disc/HVDVD_TS/";
      h.form.state().xplDir = "/disc/ADV_OBJ/";
      h.form.setTreeWidth(120);
      h.form.resize(480, 420);
      h.form.close();

      // Opened after the close, so it reads what closing wrote. The form still exists and its
      // geometry can be compared.
      const QSettings s = store();
      QCOMPARE(s.value("WindowState").toInt(), 0);
      // The stored size is that of the frame, not the 480 by 420 given to resize(), which leaves
      // the frame out.
      QCOMPARE(s.value("Width").toInt(), h.form.frameGeometry().width());
      QCOMPARE(s.value("Height").toInt(), h.form.frameGeometry().height());
      QCOMPARE(s.value("Left").toInt(), h.form.x());
      QCOMPARE(s.value("Top").toInt(), h.form.y());
      QCOMPARE(s.value("TreeWidth").toInt(), 120);
      // Fields the user never touched are stored as well.
      QCOMPARE(s.value("VideoExt").toString(), QStringLiteral("mpv"));
      QCOMPARE(s.value("Continue").toInt(), 1);
      QCOMPARE(s.value("FastCheck").toInt(), 0);
      install = s.value("Install").toByteArray();
      QCOMPARE(install.size(), 8);
      // Days count from 30 December 1899, with the time of day as the fraction. The margin allows
      // for midnight passing during the test: with today = 45000, values from 44999 up to but not
      // including 45002 pass.
      const auto today = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
      QVERIFY(installDays(install) >= today - 1 && installDays(install) < today + 2);
    }
    {
      Harness h;
      QVERIFY(h.activate());
      auto& c = h.c();
      QCOMPARE(c.eAudioExt->text(), QStringLiteral("ac3"));
      QCOMPARE(c.eWorkdir->text(), QStringLiteral("/out/d\u00E9mux"));
      QVERIFY(c.cbContinue->isChecked());
      QVERIFY(!c.cbFastCheck->isChecked());
      QVERIFY(c.cbCountFr->isChecked());
      QVERIFY(!c.cbDetails->isChecked());
      QCOMPARE(h.form.state().evoDir, std::string("/disc/HVDVD_TS/"));
      QCOMPARE(h.form.state().xplDir, std::string("/disc/ADV_OBJ/"));
      QCOMPARE(h.form.treeWidth(), 120);
      QCOMPARE(h.form.frameGeometry().width(), store().value("Width").toInt());
      QCOMPARE(h.form.frameGeometry().height(), store().value("Height").toInt());
      // Needed for the check below: this close is the one that could replace "Install" with a new
      // time.
      h.form.close();
    }
    QCOMPARE(store().value("Install").toByteArray(), install);  // later closes keep the first
  }

  void aMaximisedWindowKeepsTheStoredGeometry() {
    {
      // The block ends the QSettings object, which writes the values out before the window loads
      // them.
      QSettings s = store();
      s.setValue("Width", 400);
      s.setValue("Height", 390);
      s.setValue("Top", 30);
      s.setValue("Left", 40);
    }
    Harness h;
    QVERIFY(h.activate());
    h.form.showMaximized();
    // The window system may maximise with a delay, so this polls instead of checking once.
    QTRY_VERIFY(h.form.isMaximized());
    h.form.close();
    const QSettings s = store();
    // 2 marks a maximised window, where the normal one above stored 0. The size and position stay
    // as stored, so the maximised frame does not overwrite them.
    QCOMPARE(s.value("WindowState").toInt(), 2);
    QCOMPARE(s.value("Width").toInt(), 400);
    QCOMPARE(s.value("Height").toInt(), 390);
    QCOMPARE(s.value("Top").toInt(), 30);
    QCOMPARE(s.value("Left").toInt(), 40);
  }

  // A bad value is reported, and only it is lost: the values after it load,
  // and the next close stores them again instead of defaults.
  void aValueOfTheWrongTypeIsReportedAndTheOthersLoad() {
    {
      QSettings s = store();
      s.setValue("Width", 450);
      // Two values can not be read as numbers, this one and "Details". The good ones differ from
      // the layout's defaults, which shows that they were really loaded.
      s.setValue("Top", QStringLiteral("high"));
      s.setValue("AudioExt", QStringLiteral("ac3"));
      s.setValue("FastCheck", 0);
      s.setValue("Details", QStringLiteral("yes"));
    }
    Harness h;
    QVERIFY(h.activate());
    // Both bad values share one message, which names each of them.
    QCOMPARE(h.errors.size(), 1);
    QVERIFY(h.errors.first().contains(QStringLiteral("\"Top\"")));
    QVERIFY(h.errors.first().contains(QStringLiteral("\"Details\"")));
    QVERIFY(h.errors.first().endsWith(QLatin1Char('.')));
    QCOMPARE(h.form.frameGeometry().width(), 450);             // before the bad value
    QCOMPARE(h.c().eAudioExt->text(), QStringLiteral("ac3"));  // after it
    QVERIFY(!h.c().cbFastCheck->isChecked());
    QVERIFY(h.c().cbDetails->isChecked());                             // the bad one keeps the layout's value
    QCOMPARE(h.c().boxes[0]->text(), QStringLiteral("Video stream"));  // resetStreamBoxes did not run
    h.form.close();
    const QSettings s = store();
    QCOMPARE(s.value("AudioExt").toString(), QStringLiteral("ac3"));
    QCOMPARE(s.value("FastCheck").toInt(), 0);
    QCOMPARE(s.value("Width").toInt(), 450);
    // The box's state replaces the unreadable "yes", so the store holds a number again.
    QCOMPARE(s.value("Details").toInt(), 1);
  }

  // The user's changes survive the window losing and regaining the focus.
  void onlyTheFirstActivationLoads() {
    // Stored as ticked and unticked by hand below: a second load would tick the box again.
    store().setValue("CountFrames", 1);
    Harness h;
    QVERIFY(h.activate());
    h.c().cbCountFr->setChecked(false);
    // Changed after the first activation too, so the last two checks notice if the stream boxes
    // are reset by a later one.
    h.form.ops().setBoxEnabled(audioBox(0), true);
    h.form.ops().setBoxCaption(audioBox(0), "DD.stream.00");

    // Another window has to become active first. Otherwise the form would stay active and never
    // get a second activation.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    h.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h.form));

    QVERIFY(!h.c().cbCountFr->isChecked());
    QVERIFY(h.c().boxes[audioBox(0)]->isEnabled());
    QCOMPARE(h.c().boxes[audioBox(0)]->text(), QStringLiteral("DD.stream.00"));
  }
};

// Supplies main(), which creates the application and runs the private slots. The class is declared
// in a source file, so its moc output has to be included after it.
QTEST_MAIN(SettingsStoreTest)
#include "settings_store_test.moc"
