/*
 * Settles the drawing path once, applies it to Qt Quick and logs it with its reason and the time
 * it took. A valid override skips the probe; otherwise the probed renderer is what
 * chooseDrawingPath() judges. The call has to come before the first QQuickWindow is created, since
 * Qt takes the graphics interface from then on as fixed.
 */
#include "windowshell/rendering.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "windowshell/rendering_probe.h"

Q_LOGGING_CATEGORY(lcRendering, "quilmara.rendering")

namespace windowshell {

DrawingPath chooseRendering() {
  QElapsedTimer timer;
  timer.start();
  const QByteArray override = qgetenv("QUILMARA_RENDERING");
  const bool overridden = overridesDrawingPath(override.toStdString());
  // The override decides alone: the machine is not asked.
  const std::optional<std::string> renderer = overridden ? std::nullopt : displayRenderer();
  const DrawingPath path = chooseDrawingPath(renderer, override.toStdString());
  if (path == DrawingPath::Software) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  } else {
#ifdef Q_OS_WIN
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Direct3D11);
#else
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
#endif
  }
  const QString why =
      overridden ? QStringLiteral("QUILMARA_RENDERING=%1").arg(QString::fromLocal8Bit(override))
                 : QStringLiteral("renderer: %1")
                       .arg(renderer ? QString::fromStdString(*renderer) : QStringLiteral("none"));
  // A value such as "gpu" ends up here: the renderer has already decided, and the warning says why
  // the variable had no effect. An unset or empty variable stays silent.
  if (!override.isEmpty() && !overridden) {
    qCWarning(lcRendering) << "QUILMARA_RENDERING must be software or hardware; ignored:"
                           << override;
  }
  // The timer counts nanoseconds, so 2500000 is logged as 2.50 ms.
  qCInfo(lcRendering).noquote() << (path == DrawingPath::Hardware ? "drawing through the GPU"
                                                                  : "drawing in software")
                                << "(" + why + ";"
                                << QString::number(static_cast<double>(timer.nsecsElapsed()) / 1e6,
                                                   'f', 2)
                                << "ms to choose)";
  return path;
}

}  // namespace windowshell
