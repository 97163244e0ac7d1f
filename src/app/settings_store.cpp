/*
 * Keeps the window's size, place and state, its texts, folders and options in the user's settings
 * store between sessions. loadSettings applies the values one by one through Loader, which
 * collects the errors of bad ones and throws them together at the end; saveSettings writes the
 * same names back. The two tables of options and texts serve both directions, so an entry added
 * there is loaded and saved alike.
 */
#include "settings_store.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSettings>
#include <QtEndian>
#include <cstring>

#include "main_form.h"
#include "base/error.h"

namespace kx {

namespace {

QSettings openStore() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kSettingsOrganisation),
                   QString::fromLatin1(kSettingsApplication));
}

[[noreturn]] void wrongType(const QSettings& store, const char* name, const char* expected) {
  throw Error(store.fileName().toStdString() + ": the setting \"" + name + "\" is not " + expected);
}

// A store kept as text returns strings, so the check is whether the value converts: "12" gives 12,
// while "abc" throws.
int readInteger(const QSettings& store, const char* name) {
  bool ok = false;
  const int value = store.value(QString::fromLatin1(name)).toInt(&ok);
  if (!ok) wrongType(store, name, "an integer");
  return value;
}

QString readString(const QSettings& store, const char* name) {
  const QVariant value = store.value(QString::fromLatin1(name));
  if (!value.canConvert<QString>()) wrongType(store, name, "a string");
  return value.toString();
}

// Applies each value that is present. A value of the wrong type is noted
// and passed over, so that it does not keep the values after it from
// loading: the next close would store defaults over them.
class Loader {
 public:
  // Keeps a reference, so the store must outlive the loader.
  explicit Loader(const QSettings& store) : store_(store) {}

  template <class Apply>
  void ifStored(const char* name, Apply apply) {
    // A missing value is no error; the control or field keeps what it has.
    if (!store_.contains(QString::fromLatin1(name))) return;
    try {
      apply(name);
    } catch (const Error& e) {
      // Messages are joined with a full stop and a line break, so two bad values give two lines,
      // the last without a stop.
      if (!failures_.empty()) failures_ += ".\n";
      failures_ += e.what();
    }
  }

  // Reports every bad value in one error, once all others are loaded.
  void finish() const {
    if (!failures_.empty()) throw Error(failures_);
  }

 private:
  const QSettings& store_;
  std::string failures_;
};

// Pairs a stored name with a pointer to a FormControls member, so a loop can reach the box in
// whichever form it is given.
struct OptionSetting {
  const char* name;
  QCheckBox* FormControls::*box;
};
constexpr OptionSetting kOptions[] = {
    {"Continue", &FormControls::cbContinue},   {"FastCheck", &FormControls::cbFastCheck},
    {"CountFrames", &FormControls::cbCountFr}, {"Details", &FormControls::cbDetails},
    {"LpcmAsWav", &FormControls::cbLpcmWav},
};

struct TextSetting {
  const char* name;
  QLineEdit* FormControls::*edit;
};
constexpr TextSetting kTexts[] = {
    {"AudioExt", &FormControls::eAudioExt},
    {"VideoExt", &FormControls::eVideoExt},
    {"SubExt", &FormControls::eSubExt},
    {"Workdir", &FormControls::eWorkdir},
};

// What the frame adds to the inner width. Qt's resize takes the inner size while the stored size
// includes the frame: with a frame of 10, a stored 1010 becomes resize(1000).
int frameWidth(const QWidget& w) { return w.frameGeometry().width() - w.width(); }
int frameHeight(const QWidget& w) { return w.frameGeometry().height() - w.height(); }

Qt::WindowStates windowStateFrom(int stored) {
  switch (stored) {
    case 1: return Qt::WindowMinimized;
    case 2: return Qt::WindowMaximized;
    default: return Qt::WindowNoState;
  }
}

int storedWindowState(const QWidget& w) {
  // Tested first because a window minimised from the maximised state can carry both flags; it is
  // stored as 2.
  if (w.isMaximized()) return 2;
  if (w.isMinimized()) return 1;
  return 0;
}

}  // namespace

void loadSettings(TfMain& form) {
  const QSettings store = openStore();
  if (store.allKeys().isEmpty()) return;  // no key yet: the layout's values stay
  FormControls& c = form.controls();
  ProgramState& s = form.state();
  Loader load(store);

  // Each of these four changes one dimension and passes the current value for the other, so a bad
  // or missing Height does not stop Width from being applied.
  load.ifStored("Width", [&](const char* n) { form.resize(readInteger(store, n) - frameWidth(form), form.height()); });
  load.ifStored("Height", [&](const char* n) { form.resize(form.width(), readInteger(store, n) - frameHeight(form)); });
  load.ifStored("Top", [&](const char* n) { form.move(form.x(), readInteger(store, n)); });
  load.ifStored("Left", [&](const char* n) { form.move(readInteger(store, n), form.y()); });
  // Comes after size and place: a store with state 2 may still hold those from an earlier close,
  // and they are set before the window is maximised.
  load.ifStored("WindowState", [&](const char* n) { form.setWindowState(windowStateFrom(readInteger(store, n))); });
  load.ifStored("TreeWidth", [&](const char* n) { form.setTreeWidth(readInteger(store, n)); });
  for (const TextSetting& t : kTexts)
    load.ifStored(t.name, [&](const char* n) { (c.*t.edit)->setText(readString(store, n)); });
  load.ifStored("EVOdir", [&](const char* n) { s.evoDir = readString(store, n).toUtf8().toStdString(); });
  load.ifStored("XPLdir", [&](const char* n) { s.xplDir = readString(store, n).toUtf8().toStdString(); });
  for (const OptionSetting& o : kOptions)
    load.ifStored(o.name, [&](const char* n) { (c.*o.box)->setChecked(readInteger(store, n) != 0); });
  // Throws only after everything usable has been applied; the caller gets the error with the good
  // values in place.
  load.finish();
}

void saveSettings(TfMain& form) {
  QSettings store = openStore();
  if (!store.isWritable()) return;  // a store that can not be opened stores nothing
  const FormControls& c = form.controls();
  const ProgramState& s = form.state();
  const auto put = [&](const char* name, const QVariant& value) { store.setValue(QString::fromLatin1(name), value); };

  const int state = storedWindowState(form);
  put("WindowState", state);
  // A maximised window leaves the four stored numbers untouched, so the last size and place from
  // before survive.
  if (state != 2) {
    put("Top", form.y());
    put("Left", form.x());
    put("Width", form.frameGeometry().width());
    put("Height", form.frameGeometry().height());
  }
  put("TreeWidth", form.treeWidth());
  for (const TextSetting& t : kTexts) put(t.name, (c.*t.edit)->text());
  put("EVOdir", QString::fromUtf8(s.evoDir));
  put("XPLdir", QString::fromUtf8(s.xplDir));
  // Written as a number because readInteger reads it back; a bool kept as the text "true" would
  // not convert.
  for (const OptionSetting& o : kOptions) put(o.name, (c.*o.box)->isChecked() ? 1 : 0);
  // Written once: later saves find the name and keep the first stamp.
  if (!store.contains(QStringLiteral("Install"))) put("Install", installStamp(QDateTime::currentDateTime()));
}

// Returns the local date and time as days since 30 December 1899, the time of day being the
// fraction, in the eight bytes of a double. 1 January 1900 at 06:00 is 2 days plus 21600000 /
// 86400000, which is 2.25.
QByteArray installStamp(const QDateTime& local) {
  static const QDate kEpoch(1899, 12, 30);
  const double days = static_cast<double>(kEpoch.daysTo(local.date())) +
                      static_cast<double>(local.time().msecsSinceStartOfDay()) / 86400000.0;
  quint64 bits = 0;
  static_assert(sizeof bits == sizeof days);
  std::memcpy(&bits, &days, sizeof bits);
  QByteArray bytes(8, '\0');
  // Fixes the byte order whatever the machine's own is: 2.25 gives six zero bytes, then 02 and 40
  // in hexadecimal.
  qToLittleEndian(bits, bytes.data());
  return bytes;
}

}  // namespace kx
