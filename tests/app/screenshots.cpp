// kestrix-screenshots FOLDER: the README's pictures of the window, taken
// from the display the program runs on (scripts/take-screenshots runs it
// under Xvfb). A disc-shaped source and playlist are made first: MPEG-2 HD
// video and E-AC-3 audio from ffmpeg, sub-pictures, labels as long as a
// retail playlist gives them.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <iostream>

#include "fixtures/ffmpeg_media.h"
#include "fixtures/ps_builder.h"
#include "form_harness.h"

using namespace kx;
namespace fx = kx::fixtures;

namespace {

// Writes one program stream to `path`: a video track, four audio tracks and two sub-picture
// tracks. The raw video goes through `scratch`, which must already exist. The caller passes the
// disc folder for both, so video.m2v is deleted together with it.
void makeSource(const QString& path, const QString& scratch) {
  const std::string video = (scratch + QStringLiteral("/video.m2v")).toStdString();
  // Two seconds at 24000/1001 frames per second give about 48 pictures. A non-zero result ends the
  // run here, before a missing or partial file is read.
  if (fx::runTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                   "testsrc=size=1920x1080:rate=24000/1001:duration=2", "-c:v", "mpeg2video", "-b:v", "8M", "-f",
                   "mpeg2video", video}) != 0)
    throw std::runtime_error("ffmpeg could not make the video");
  const std::vector<std::uint8_t> mpeg2 = fx::readBytes(video);
  // All four audio tracks carry the same bytes. They differ only in their stream ids here and in
  // the descriptions the playlist gives them.
  const std::vector<std::uint8_t> eac3 = fx::readBytes(fx::mediaFile(fx::Media::Eac3));
  const std::vector<std::uint8_t> subpicture(3000, 0x5A);
  fx::PsBuilder b;
  // Times are in the 90 kHz ticks of MPEG streams. One picture lasts 90000 * 1001 / 24000 =
  // 3753.75 ticks, rounded to a step of 3754. Video starts at 90000 (1 s) and the sub-pictures at
  // 180000 (2 s), so they fall inside the two seconds of video.
  fx::mux(b, {{fx::Kind::Mpeg2Video, 0xE0, mpeg2, {.first = 90000, .step = 3754, .every = 1, .dts = true}},
              {fx::Kind::Eac3, 0xC0, eac3},
              {fx::Kind::Eac3, 0xC1, eac3},
              {fx::Kind::Eac3, 0xC2, eac3},
              {fx::Kind::Eac3, 0xC3, eac3},
              {fx::Kind::Subpicture, 0x20, subpicture, {.first = 180000}, {}, 700},
              {fx::Kind::Subpicture, 0x21, subpicture, {.first = 180000}, {}, 700}});
  b.save(path.toStdString());
}

// The order of the titles matters: main() takes item 0 as the feature and item 2 as the extras.
// The clip names must match the EVO files made there, with MAP in place of EVO. An audio mediaAttr
// names an AudioAttributeItem, so streams 1 and 2 are 6-channel and 3 and 4 are 2-channel. The
// literal is split after \xA7 and \xA9 because a hex escape takes every hex digit that follows,
// and the "a" of "ais" and the "bec" would be read as part of it.
constexpr const char* kPlaylist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<Playlist xmlns=\"http://www.dvdforum.org/2005/HDDVDVideo/Playlist\" displayName=\"Feature Disc\">\r\n"
    "\t<MediaAttributeList>\r\n"
    "\t\t<VideoAttributeItem index=\"1\" codec=\"MPEG-2\"/>\r\n"
    "\t\t<AudioAttributeItem index=\"1\" codec=\"DD+\" channels=\"6\"/>\r\n"
    "\t\t<AudioAttributeItem index=\"2\" codec=\"DD+\" channels=\"2\"/>\r\n"
    "\t\t<SubpictureAttributeItem index=\"1\" codec=\"8bitRLE\"/>\r\n"
    "\t</MediaAttributeList>\r\n"
    "\t<TitleSet timeBase=\"60fps\">\r\n"
    "\t\t<Title id=\"Main\" displayName=\"Feature\" titleDuration=\"01:58:03:12\">\r\n"
    "\t\t\t<PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/FEATURE_1.MAP\" titleTimeBegin=\"00:00:00:00\" "
    "titleTimeEnd=\"01:58:03:12\">\r\n"
    "\t\t\t\t<Video track=\"1\" mediaAttr=\"1\"/>\r\n"
    "\t\t\t\t<Audio streamNumber=\"1\" mediaAttr=\"1\" description=\"English\"/>\r\n"
    "\t\t\t\t<Audio streamNumber=\"2\" mediaAttr=\"1\" description=\"Fran\xC3\xA7"
    "ais (Qu\xC3\xA9"
    "bec)\"/>\r\n"
    "\t\t\t\t<Audio streamNumber=\"3\" mediaAttr=\"2\" description=\"English Commentary\"/>\r\n"
    "\t\t\t\t<Audio streamNumber=\"4\" mediaAttr=\"2\" description=\"Commentary by the Crew\"/>\r\n"
    "\t\t\t\t<Subtitle streamNumber=\"1\" mediaAttr=\"1\" description=\"English\"/>\r\n"
    "\t\t\t\t<Subtitle streamNumber=\"2\" mediaAttr=\"1\" description=\"English Commentary SDH\"/>\r\n"
    "\t\t\t</PrimaryAudioVideoClip>\r\n"
    "\t\t\t<ChapterList>\r\n"
    "\t\t\t\t<Chapter titleTimeBegin=\"00:00:00:00\" displayName=\"Chapter 1\"/>\r\n"
    "\t\t\t</ChapterList>\r\n"
    "\t\t</Title>\r\n"
    "\t\t<Title id=\"Trailer\" displayName=\"Theatrical Trailer\" titleDuration=\"00:02:11:00\">\r\n"
    "\t\t\t<PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/TRAILER.MAP\" titleTimeBegin=\"00:00:00:00\" "
    "titleTimeEnd=\"00:02:11:00\"><Video track=\"1\" mediaAttr=\"1\"/></PrimaryAudioVideoClip>\r\n"
    "\t\t</Title>\r\n"
    "\t\t<Title id=\"Extras\" displayName=\"Behind the Scenes\" titleDuration=\"00:24:06:30\">\r\n"
    "\t\t\t<PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/MAKING_A.MAP\" titleTimeBegin=\"00:00:00:00\" "
    "titleTimeEnd=\"00:12:00:00\"><Video track=\"1\" mediaAttr=\"1\"/></PrimaryAudioVideoClip>\r\n"
    "\t\t\t<PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/MAKING_B.MAP\" titleTimeBegin=\"00:12:00:00\" "
    "titleTimeEnd=\"00:24:06:30\"><Video track=\"1\" mediaAttr=\"1\"/></PrimaryAudioVideoClip>\r\n"
    "\t\t</Title>\r\n"
    "\t</TitleSet>\r\n"
    "</Playlist>\r\n";

// Takes the picture from the screen instead of rendering the widget, so the window has to be shown
// and drawn first. The pending events are handled before the wait so that a page or list changed
// just before the call is in the picture.
void save(TfMain& form, const QString& path) {
  QApplication::processEvents();
  QTest::qWait(300);  // let the display server draw it
  // A failed grab gives a null pixmap, which save() refuses, so it ends in the same exception as a
  // file that can not be written. The folder is not created here and must exist.
  if (!form.screen()->grabWindow(form.winId()).save(path))
    throw std::runtime_error("can not write " + path.toStdString());
  std::cout << path.toStdString() << '\n';
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Checked after QApplication is built, because its constructor takes Qt's own options, such as
  // -platform, out of argc and argv. What remains must be the folder alone.
  if (argc != 2) {
    std::cerr << "usage: kestrix-screenshots FOLDER\n";
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir settings;
  // Has to come before the Harness is made. The temporary folder is declared outside the try block
  // and so outlives the window that writes its settings there.
  test::useScratchSettings(settings);  // a first start: no stored size or options
  // A short path for the fields to show, made and removed here.
  QDir disc(QDir::temp().filePath(QStringLiteral("HDDVD")));
  struct Remove {
    QDir& dir;
    ~Remove() { dir.removeRecursively(); }
  } remove{disc};
  try {
    if (disc.exists()) throw std::runtime_error(disc.path().toStdString() + " is in the way");
    // mkpath also creates the disc folder itself, which makeSource needs for its scratch file.
    QDir().mkpath(disc.filePath(QStringLiteral("HVDVD_TS")));
    QDir().mkpath(disc.filePath(QStringLiteral("ADV_OBJ")));
    const QString source = disc.filePath(QStringLiteral("HVDVD_TS/FEATURE_1.EVO"));
    makeSource(source, disc.path());
    // The playlist goes into ADV_OBJ, next to HVDVD_TS. Only the source is dropped on the window
    // below, so Read XPL depends on the playlist being found from the source's path.
    QFile playlist(disc.filePath(QStringLiteral("ADV_OBJ/VPLST000.XPL")));
    if (!playlist.open(QIODevice::WriteOnly) || playlist.write(kPlaylist) < 0) throw std::runtime_error("playlist");
    // Closing flushes the text to disk before the window reads it.
    playlist.close();

    // Local to the try block, so the window is destroyed before the disc folder is removed, also
    // when an exception is thrown.
    test::Harness h;
    if (!h.activate()) throw std::runtime_error("the window did not become active");
    h.form.WMDropFiles(source);
    h.c().bCheck->click();
    // Puts the keyboard focus in a known place, so the picture does not depend on where the check
    // left it.
    h.c().bCheck->setFocus();
    save(h.form, out + QStringLiteral("/kestrix-window.png"));
    h.c().bReadXPL->click();
    // Pages count from 0; 2 is the page with the audio boxes, whose labels Read XPL has just
    // filled in.
    h.c().PageControl->setCurrentIndex(2);
    save(h.form, out + QStringLiteral("/kestrix-audio-labels.png"));
    // Opening for writing is enough to create an empty file, and the temporary QFile closes it
    // again. These are the clips of the second and third titles; the feature's file is there
    // already.
    for (const char* clip : {"TRAILER.EVO", "MAKING_A.EVO", "MAKING_B.EVO"})
      QFile(disc.filePath(QStringLiteral("HVDVD_TS/") + QLatin1String(clip))).open(QIODevice::WriteOnly);
    // This time the whole folder is dropped, not one file, and the window answers with the list of
    // titles.
    h.form.WMDropFiles(disc.path());
    QTreeWidgetItem* main = h.c().lvTitles->topLevelItem(0);
    // topLevelItem gives null for an empty list. The errors the harness collected say why nothing
    // was listed.
    if (!main) throw std::runtime_error("no titles listed: " + h.errors.join(QLatin1Char('\n')).toStdString());
    main->setSelected(true);
    // Selecting a row and ticking it are separate: the feature is selected, the extras are ticked.
    // Without a third title the tick is left out and the picture is still taken.
    if (QTreeWidgetItem* extras = h.c().lvTitles->topLevelItem(2)) extras->setCheckState(0, Qt::Checked);
    save(h.form, out + QStringLiteral("/kestrix-titles.png"));
    // Errors are looked at only after the last picture, so a run that returns 1 can still have
    // written all three files.
    if (!h.errors.isEmpty()) throw std::runtime_error(h.errors.join(QLatin1Char('\n')).toStdString());
  } catch (const std::exception& e) {
    std::cerr << "kestrix-screenshots: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
