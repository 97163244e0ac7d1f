#include "error_box.h"

#include <QMessageBox>

namespace kx {

QString errorBoxText(std::string_view message) {
  QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
  // Compared as a byte, so a message ending in a multi-byte character gets its stop too.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') text += '.';
  return text;
}

void showErrorBox(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QString::fromLatin1(kApplicationTitle), text, QMessageBox::Ok);
}

}  // namespace kx
