/*
 * Shows a modal warning with Yes and No and reports whether Yes was chosen.
 */
#include "platform/ui/widgets/confirm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

namespace ui {

bool AskYesNoDefaultNo(rtl::StringView title, rtl::StringView text) {
  // The cast gives null both without an application and with one that has no widgets; a message
  // box needs a QApplication.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
      QGuiApplication::platformName() == QLatin1String("offscreen"))
    return false;
  QMessageBox box(QMessageBox::Warning, QString::fromStdU16String(rtl::String(title)),
                  QString::fromStdU16String(rtl::String(text)), QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace ui
