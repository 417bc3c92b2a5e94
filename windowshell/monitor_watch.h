// Tells when the monitors may have changed: a screen added or removed, another primary screen,
// a new geometry or scale of one. A burst of changes (one mode switch brings several) is told
// once, shortly after it began, and once more if it goes on.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QScreen;

namespace windowshell {

class MonitorWatch : public QObject {
  Q_OBJECT

 public:
  explicit MonitorWatch(std::function<void()> changed);

 private:
  void watch(QScreen* screen);
  void changedSoon();

  std::function<void()> changed_;
  QTimer settle_;
};

}  // namespace windowshell
