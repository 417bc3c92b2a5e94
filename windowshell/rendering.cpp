#include "windowshell/rendering.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace windowshell {

void drawInSoftware() {
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace windowshell
