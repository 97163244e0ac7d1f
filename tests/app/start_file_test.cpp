// `kestrix FILE`: the file named on the command line becomes the source
// whether or not the desktop ever activates the window.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "form_harness.h"

using namespace kx;
using namespace kx::test;

namespace {

// The offscreen platform activates every window it shows; this keeps the
// activation from reaching the window, as when the desktop never activates it.
class WithholdActivation : public QObject {
 public:
  explicit WithholdActivation(QWidget& window) : window_(window) { window_.installEventFilter(this); }
  ~WithholdActivation() override { window_.removeEventFilter(this); }
  WithholdActivation(const WithholdActivation&) = delete;
  WithholdActivation& operator=(const WithholdActivation&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    return watched == &window_ && event->type() == QEvent::WindowActivate;
  }

 private:
  QWidget& window_;
};

}  // namespace

class StartFileTest : public QObject {
  Q_OBJECT

  QTemporaryDir settingsDir_;
  QTemporaryDir files_;
  QString source_, playlist_, storedSourceFolder_;
  const QString storedWorkdir_ = QStringLiteral("/stored/out");

 private slots:
  void initTestCase() {
    QVERIFY(settingsDir_.isValid());
    QVERIFY(files_.isValid());
    useScratchSettings(settingsDir_);
    QVERIFY(QDir().mkpath(files_.filePath(QStringLiteral("disc/HVDVD_TS"))));
    QVERIFY(QDir().mkpath(files_.filePath(QStringLiteral("elsewhere"))));
    source_ = files_.filePath(QStringLiteral("disc/HVDVD_TS/FEATURE_1.EVO"));
    playlist_ = files_.filePath(QStringLiteral("disc/ADV_OBJ/VPLST000.XPL"));
    storedSourceFolder_ = files_.filePath(QStringLiteral("elsewhere")) + QDir::separator();
  }
  // Settings from an earlier session, which the first activation loads.
  void init() {
    QSettings s = store();
    s.clear();
    s.setValue(QStringLiteral("Workdir"), storedWorkdir_);
    s.setValue(QStringLiteral("EVOdir"), storedSourceFolder_);
  }

  // Focus-stealing prevention, a display without a window manager, a window
  // opened behind another: shown, never activated.
  void isTakenByAWindowThatIsNeverActivated() {
    Harness h;
    auto& c = h.c();
    h.form.setStartFile(source_);
    auto withheld = std::make_unique<WithholdActivation>(h.form);
    h.form.show();
    QTRY_COMPARE(c.eEVOfile->text(), source_);
    QCOMPARE(c.eXPLfile->text(), playlist_);
    QVERIFY(c.bCheck->isEnabled());
    QVERIFY(c.bReadXPL->isEnabled());
    QVERIFY(c.eWorkdir->text() != storedWorkdir_);  // the first activation's work waits for it

    // Activated later: the settings come then, the source stays, and the
    // source dialog opens in the source's folder, not the stored one.
    withheld.reset();
    QWidget other;  // the platform counts the window as active already: another one first
    other.show();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(h.activate());
    QCOMPARE(c.eWorkdir->text(), storedWorkdir_);
    QCOMPARE(c.eEVOfile->text(), source_);
    QCOMPARE(c.eXPLfile->text(), playlist_);
    QString folder;
    h.fileDialog = [&](QFileDialog& dialog) {
      folder = dialog.directory().absolutePath();
      return false;
    };
    c.bbEVO->click();
    QCOMPARE(folder, QFileInfo(source_).absolutePath());
  }

  // The usual way: activated at once, the settings come first and the file
  // is taken once.
  void isTakenOnceAfterTheSettingsWhenTheWindowIsActivated() {
    Harness h;
    auto& c = h.c();
    h.form.setStartFile(source_);
    QVERIFY(h.activate());
    QCOMPARE(c.eEVOfile->text(), source_);
    QCOMPARE(c.eWorkdir->text(), storedWorkdir_);
    QVERIFY(c.bCheck->isEnabled());

    // Another source chosen afterwards is not replaced by the start file.
    const QString other = files_.filePath(QStringLiteral("elsewhere/OTHER.EVO"));
    h.drop({other});
    QTest::qWait(50);
    QCOMPARE(c.eEVOfile->text(), other);
  }

  // Without a file on the command line nothing is chosen.
  void withoutOneTheSourceStaysEmpty() {
    Harness h;
    const WithholdActivation withheld(h.form);
    h.form.show();
    QTest::qWait(50);
    QCOMPARE(h.c().eEVOfile->text(), QString());
    QVERIFY(!h.c().bCheck->isEnabled());
  }
};

QTEST_MAIN(StartFileTest)
#include "start_file_test.moc"
