/*
 * Shows a modal error box, except on the offscreen and minimal platforms, where nobody could close
 * it and the call would not return.
 */
#include "windowshell/refusal_box.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace windowshell {

void tellUserOfRefusal(const std::string& title, const std::string& message) {
  const QString platform = QGuiApplication::platformName();
  if (platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal")) return;
  QMessageBox::critical(nullptr, QString::fromStdString(title), QString::fromStdString(message));
}

}  // namespace windowshell
