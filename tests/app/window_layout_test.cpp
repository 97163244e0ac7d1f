// The window as a desktop shows it, at the size it opens with on a first
// start: every text whole, no control over another, on every page, with the
// long labels of a retail playlist. CTest runs this suite also at a scale
// factor of 2.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include "form_harness.h"
#include "logo_widget.h"
#include "model/source_selection.h"

using namespace kx;
using namespace kx::test;

namespace {

QString nameOf(const QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The width a widget's text needs, or -1 for widgets without one to check.
int neededWidth(const QWidget& w) {
  if (qobject_cast<const QCheckBox*>(&w) || qobject_cast<const QLabel*>(&w)) return w.sizeHint().width();
  if (const auto* button = qobject_cast<const QPushButton*>(&w)) {
    const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    return button->fontMetrics().horizontalAdvance(button->text()) + 2 * frame;
  }
  if (qobject_cast<const QLineEdit*>(&w)) return w.minimumSizeHint().width();
  return -1;
}

int neededHeight(const QWidget& w) {
  if (qobject_cast<const QCheckBox*>(&w) || qobject_cast<const QLabel*>(&w)) return w.sizeHint().height();
  if (qobject_cast<const QPushButton*>(&w) || qobject_cast<const QLineEdit*>(&w)) return w.fontMetrics().height();
  return -1;
}

// What is cut off or covered among the visible controls of `window`.
QStringList cutOrCovered(QWidget& window) {
  QStringList problems;
  const QList<QWidget*> widgets = window.findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    if (!w->isVisible() || w->isWindow()) continue;
    const QString name = nameOf(w);
    if (const int need = neededWidth(*w); need > w->width())
      problems << QStringLiteral("%1 needs %2 pixels, has %3").arg(name).arg(need).arg(w->width());
    if (const int need = neededHeight(*w); need > w->height())
      problems << QStringLiteral("%1 needs %2 pixels of height, has %3").arg(name).arg(need).arg(w->height());
    // Narrower than its hint, a tab bar elides its tabs or scrolls them.
    if (qobject_cast<QTabBar*>(w) && w->sizeHint().width() > w->width())
      problems << QStringLiteral("the tabs need %1 pixels, have %2").arg(w->sizeHint().width()).arg(w->width());
    if (!w->parentWidget()->rect().contains(w->geometry()))
      problems << QStringLiteral("%1 reaches out of %2").arg(name, nameOf(w->parentWidget()));
    for (QWidget* other : widgets) {
      if (other <= w || other->parentWidget() != w->parentWidget() || !other->isVisible() || other->isWindow())
        continue;
      if (w->geometry().intersects(other->geometry()))
        problems << QStringLiteral("%1 and %2 overlap").arg(name, nameOf(other));
    }
  }
  return problems;
}

// Labels of up to 40 characters, as a retail playlist gives them.
const QStringList kAudioLabels = {
    QStringLiteral("DD+.6ch.stream.00.English"),
    QStringLiteral("DD+.6ch.stream.01.English Commentary"),
    QStringLiteral("DD+.2ch.stream.02.Commentary by the Crew"),
    QStringLiteral("DD+.6ch.stream.03.Fran\u00E7ais (Qu\u00E9bec)"),
};
const QStringList kSubtitleLabels = {
    QStringLiteral("8bitRLE.stream.00.English Commentary SDH"),
    QStringLiteral("8bitRLE.stream.01.Espa\u00F1ol Commentary"),
};

QByteArray retailPlaylist() {
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<Playlist xmlns=\"http://www.dvdforum.org/2005/HDDVDVideo/Playlist\" displayName=\"Feature Disc\">\r\n"
      "\t<MediaAttributeList>\r\n"
      "\t\t<VideoAttributeItem index=\"1\" codec=\"VC-1\"/>\r\n"
      "\t\t<AudioAttributeItem index=\"1\" codec=\"DD+\" channels=\"6\"/>\r\n"
      "\t\t<AudioAttributeItem index=\"2\" codec=\"DD+\" channels=\"2\"/>\r\n"
      "\t\t<SubpictureAttributeItem index=\"1\" codec=\"8bitRLE\"/>\r\n"
      "\t</MediaAttributeList>\r\n"
      "\t<TitleSet>\r\n"
      "\t\t<Title id=\"Main\" displayName=\"Feature\" titleDuration=\"01:58:03:12\">\r\n"
      "\t\t\t<PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/FEATURE_1.MAP\">\r\n"
      "\t\t\t\t<Video track=\"1\" mediaAttr=\"1\"/>\r\n";
  // Both kinds of label have 18 characters before the description.
  const auto description = [](const QString& label) { return label.mid(18).toUtf8(); };
  for (int i = 0; i < kAudioLabels.size(); ++i)
    xml += "\t\t\t\t<Audio streamNumber=\"" + QByteArray::number(i + 1) + "\" mediaAttr=\"" +
           (kAudioLabels[i].startsWith(QStringLiteral("DD+.2ch")) ? "2" : "1") + "\" description=\"" +
           description(kAudioLabels[i]) + "\"/>\r\n";
  for (int i = 0; i < kSubtitleLabels.size(); ++i)
    xml += "\t\t\t\t<Subtitle streamNumber=\"" + QByteArray::number(i + 1) + "\" mediaAttr=\"1\" description=\"" +
           description(kSubtitleLabels[i]) + "\"/>\r\n";
  xml +=
      "\t\t\t</PrimaryAudioVideoClip>\r\n"
      "\t\t</Title>\r\n"
      "\t</TitleSet>\r\n"
      "</Playlist>\r\n";
  return xml;
}

}  // namespace

class WindowLayoutTest : public QObject {
  Q_OBJECT

  QTemporaryDir settingsDir_;
  QTemporaryDir files_;

 private slots:
  void initTestCase() {
    QVERIFY(settingsDir_.isValid());
    QVERIFY(files_.isValid());
    useScratchSettings(settingsDir_);
  }
  void init() { store().clear(); }

  // After Read XPL, at the opening size of a first start: no label is cut,
  // and each box's tooltip holds its whole label.
  void everyPageShowsItsTextsWhole() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    QVERIFY(QDir().mkpath(files_.filePath(QStringLiteral("HVDVD_TS"))));
    QVERIFY(QDir().mkpath(files_.filePath(QStringLiteral("ADV_OBJ"))));
    QFile playlist(files_.filePath(QStringLiteral("ADV_OBJ/VPLST000.XPL")));
    QVERIFY(playlist.open(QIODevice::WriteOnly));
    playlist.write(retailPlaylist());
    playlist.close();
    c.eEVOfile->setText(files_.filePath(QStringLiteral("HVDVD_TS/FEATURE_1.EVO")));
    sourcePathChanged(h.form.ctx());
    c.bReadXPL->click();
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join(QLatin1Char('\n'))));

    QStringList labels{QStringLiteral("VC-1.stream.0")};
    labels << kAudioLabels << kSubtitleLabels;
    for (const QString& label : labels) QVERIFY2(label.size() <= 40, qPrintable(label));
    QStringList shown;
    for (QCheckBox* box : c.boxes) {
      if (!box->isEnabled()) continue;
      shown << box->text();
      QCOMPARE(box->toolTip(), box->text());
    }
    QCOMPARE(shown, labels);

    for (int page = 0; page < c.PageControl->count(); ++page) {
      c.PageControl->setCurrentIndex(page);
      QApplication::processEvents();
      const QStringList problems = cutOrCovered(h.form);
      QVERIFY2(problems.isEmpty(),
               qPrintable(c.PageControl->tabText(page) + QStringLiteral(": ") + problems.join(QStringLiteral("; "))));
    }
  }

  // One more button fits between Rebuild and the logo, at Rebuild's width
  // and with the row's spacing on both sides.
  void theBottomRowHasRoomForOneMoreButton() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    const int spacing = c.bRebuild->x() - (c.bDemux->x() + c.bDemux->width());
    const int free = c.imLogo->x() - (c.bRebuild->x() + c.bRebuild->width());
    QVERIFY2(free >= 2 * spacing + c.bRebuild->width(), qPrintable(QString::number(free)));
  }

  // Wider than the opening size, the boxes and the output folder grow.
  void boxesAndFieldsGrowWithTheWindow() {
    Harness h;
    QVERIFY(h.activate());
    auto& c = h.c();
    const auto widthOn = [&](int page, QWidget* w) {
      c.PageControl->setCurrentIndex(page);
      QApplication::processEvents();
      return w->width();
    };
    const int box = widthOn(2, c.boxes[audioBox(0)]), folder = widthOn(5, c.eWorkdir);
    h.form.resize(h.form.width() + 200, h.form.height());
    QVERIFY(widthOn(2, c.boxes[audioBox(0)]) >= box + 80);
    QCOMPARE(c.boxes[audioBox(8)]->width(), c.boxes[audioBox(0)]->width());
    QVERIFY(widthOn(5, c.eWorkdir) >= folder + 150);
  }
};

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
