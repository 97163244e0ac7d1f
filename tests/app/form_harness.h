#pragma once
// A window whose boxes (error, Cancel question, file dialogs) are answered
// by the test, and a settings store in a scratch folder.
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "main_form.h"
#include "settings_store.h"

namespace kx::test {

struct Harness {
  TfMain form;
  QStringList errors;        // texts the error box showed
  int questions = 0;         // times the Cancel question was asked
  bool answerYes = false;    // the answer to it
  QStringList replaceAsked;  // files the window asked to replace, one by one or for a batch
  bool answerReplace = false;
  TfMain::ExistingFiles existingAnswer = TfMain::ExistingFiles::Stop;
  std::function<bool(QFileDialog&)> fileDialog = [](QFileDialog&) { return false; };

  Harness() {
    form.prompts.showError = [this](const QString& text) { errors << text; };
    form.prompts.confirmCancel = [this] {
      ++questions;
      return answerYes;
    };
    form.prompts.runFileDialog = [this](QFileDialog& dialog) { return fileDialog(dialog); };
    form.prompts.confirmReplace = [this](const QString& file) {
      replaceAsked << file;
      return answerReplace;
    };
    form.prompts.askExisting = [this](const QStringList& files) {
      replaceAsked << files;
      return existingAnswer;
    };
  }

  // Shows the window and waits for its first activation (settings, resetStreamBoxes).
  bool activate() {
    form.show();
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
  }

  FormControls& c() { return form.controls(); }

  // Drops the files on the window as the desktop delivers them: the drop
  // reaches only a window that took the drag.
  void drop(const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    QDropEvent event(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &event);
  }

  // Read EVO as a user starts it: the source dropped, then a click.
  void readEvo(const QString& source) {
    drop({source});
    c().bCheck->click();
  }
};

inline QSettings store() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kSettingsOrganisation),
                   QString::fromLatin1(kSettingsApplication));
}

// Points the per-user store at `dir` for the rest of the test program.
inline void useScratchSettings(const QTemporaryDir& dir) {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

}  // namespace kx::test
