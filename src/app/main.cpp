#include <QApplication>
#include <QIcon>
#include <QStringList>

#include "error_box.h"
#include "main_form.h"

// kestrix [source]: a source named here is taken as if it were dropped on
// the window once it is up.
int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // The application's title; set as the name rather than the display name,
  // which the platform would append to the window's caption.
  QApplication::setApplicationName(QString::fromLatin1(kx::kApplicationTitle));
  QApplication::setDesktopFileName(QStringLiteral("org.tollmere.Kestrix"));
  QApplication::setWindowIcon(kx::applicationIcon());
  kx::TfMain fMain;
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1) fMain.setStartFile(arguments.at(1));
  fMain.show();
  return QApplication::exec();
}
